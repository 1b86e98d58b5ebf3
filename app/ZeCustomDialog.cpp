/*
 * Builds a modal message box in its constructor: the icon on one side, the text above an OK button
 * on the other. Each show event applies the common placement before the base handling.
 */
#include "ZeCustomDialog.h"

#include "ZeDialogPlacement.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ZeCustomDialog::ZeCustomDialog(const QString& title, const QString& text, const QPixmap& icon,
                               QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowCloseButtonHint);
    // Closing deletes the object, so it must be created with new, and a caller must not use its
    // pointer after the dialog has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(title);

    auto* textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // OK takes the same path as the title bar's close button, so the dialog's result does not tell
    // the two apart.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::close);

    auto* right = new QVBoxLayout;
    right->setAlignment(Qt::AlignCenter);
    right->addWidget(textLabel);
    right->addSpacing(15);
    right->addWidget(buttonBox);

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setPixmap(icon);

    auto* whole = new QHBoxLayout(this);
    whole->addWidget(iconLabel);
    whole->addSpacing(10);
    // The right-hand layout was made without a parent; adding it here hands its ownership to the
    // outer layout.
    whole->addLayout(right);
}

ZeCustomDialog::ZeCustomDialog(const QString& title, const QString& text, const QPixmap& icon, int,
                               QWidget* parent)
    : ZeCustomDialog(title, text, icon, parent)
{
}

void ZeCustomDialog::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}
