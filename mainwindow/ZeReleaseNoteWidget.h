#pragma once

#include <QDialog>

class QPlainTextEdit;
class ZeWindow;

// The release notes of the user's language as read-only plain text. Read
// once, on construction; closing only hides the dialog.
class ZeReleaseNoteWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ZeReleaseNoteWidget(ZeWindow* window);

    QPlainTextEdit* textEdit() const { return m_text; }

private:
    QPlainTextEdit* m_text = nullptr;
};
