/*
 * Shows the release note file as read-only text in a modal dialog that appears as soon as it is
 * constructed.
 */
#include "ZeReleaseNoteWidget.h"

#include "ZeWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

ZeReleaseNoteWidget::ZeReleaseNoteWidget(ZeWindow* window) : QDialog(window)
{
    setWindowTitle(tr("Zelvano - Release Notes"));
    setModal(true);

    // The stream's defaults: the locale's codec unless the file has a BOM.
    QString text;
    QFile file(ZeWindow::releaseNotePath());
    // A file that cannot be opened leaves the text empty, and the dialog still appears.
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream stream(&file);
        text = stream.readAll();
        file.close();
    }

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    QFont font(QStringLiteral("Courier"));
    m_text->setFont(font);
    m_text->setPlainText(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);

    const int textWidth = QFontMetrics(m_text->font()).boundingRect(QRect(), Qt::AlignLeft, text).width();
    setMinimumHeight(480);
    // For a text 700 wide, a window of 800 gives a minimum of 700; a window of 600, or none, gives
    // 480.
    setMinimumWidth(window && window->width() >= textWidth ? textWidth : 480);

    show();
}
