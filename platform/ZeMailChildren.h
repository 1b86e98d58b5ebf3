#pragma once

#include <QObject>
#include <QString>

// One way of handing a file to the user's mail client. 0 from sendFile means
// the client took the message.
class ZeMailChildren : public QObject
{
public:
    explicit ZeMailChildren(QObject* parent = nullptr) : QObject(parent) {}
    ~ZeMailChildren() override = default;
    virtual int sendFile(const QString& file) = 0;
};
