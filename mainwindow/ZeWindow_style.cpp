// How the window looks: the application style sheet that follows the size of
// the window's screen, the appearance commands of the menus, the measure
// counter of the export rendering, and the About box.
#include "ZeWindow.h"

#include "ZeBoxObject.h"
#include "ZeColorDialog.h"
#include "ZeCustomDialog.h"
#include "ZeDockWidget.h"
#include "ZeFontDialog.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZePreview.h"
#include "ZeResources.h"
#include "ZeSetup.h"
#include "ZeToolBar.h"
#include "ZeVersion.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QSet>
#include <QShowEvent>

// ---- Style sheet ----------------------------------------------------------------------------

QString ZeWindow::styleSheetFor(int fontSize)
{
    const QString f = fontSize >= 1 ? QStringLiteral(" font-size: ") + QString::number(fontSize) +
                                          QStringLiteral("px; ")
                                    : QString();
    return QStringLiteral("QMenu {") + f + QStringLiteral("}QTableView{") + f + QStringLiteral("}QDialog{") + f +
           QStringLiteral("}QFontDialog{") + f + QStringLiteral("}QTabWidget{") + f + QStringLiteral("}QLabel{") + f +
           QStringLiteral("}QMenuBar {") + f + QStringLiteral("}");
}

void ZeWindow::computeStyleSheet()
{
    const QString sheet = styleSheetFor(ZeSetup::screenFontSize(screenNumber));
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);

    for (const QPointer<ZePreview>& preview : previewWidgets) {
        if (preview)
            preview->updateStyleSheet();
    }
    // Every button of the tool bars once, the localizer controls among them.
    QSet<ZeBoxObject*> restyled;
    for (QToolBar* bar : {static_cast<QToolBar*>(userToolBar.data()), static_cast<QToolBar*>(advancedToolBar.data())}) {
        if (!bar)
            continue;
        for (QWidget* child : bar->findChildren<QWidget*>()) {
            auto* object = dynamic_cast<ZeBoxObject*>(child);
            if (object && !restyled.contains(object)) {
                restyled.insert(object);
                object->updateStyleSheet();
            }
        }
    }
    if (miniaturesDock)
        miniaturesDock->updateStyleSheet();
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->computeStyleSheet();
    }
}

void ZeWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    computeStyleSheet();
}

// ---- Appearance commands ---------------------------------------------------------------------
// Each dialog is seeded with the current box's value; the new value goes to
// that box only and never to the setup file.

int ZeWindow::execDialog(QDialog* dialog)
{
    return dialog ? dialog->exec() : int(QDialog::Rejected);
}

QColor ZeWindow::chooseColor(const QColor& seed)
{
    if (colorDialog)
        colorDialog->setCurrentColor(seed);
    else
        colorDialog = new ZeColorDialog(seed, this);
    if (execDialog(colorDialog) != QDialog::Accepted || !colorDialog)
        return QColor();
    const QColor chosen = colorDialog->currentColor();
    if (!chosen.isValid() || chosen == seed)
        return QColor();
    return chosen;
}

bool ZeWindow::chooseFont(const QFont& seed, QFont* chosen)
{
    if (fontDialog)
        fontDialog->setCurrentFont(seed);
    else
        fontDialog = new ZeFontDialog(seed, this);
    if (execDialog(fontDialog) != QDialog::Accepted || !fontDialog)
        return false;
    *chosen = fontDialog->currentFont();
    return *chosen != seed;
}

void ZeWindow::changeGridThickness()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    double thickness = box->gridThickness();
    if (askNumber(tr("Grid Thickness"), tr("Thickness:"), &thickness, 1.0, 40.0, 1))
        box->setGridThickness(thickness);
}

// A new measure colour turns the automatic colours off.
void ZeWindow::changeMisureColor()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    const QColor chosen = chooseColor(box->measureColor());
    if (!chosen.isValid())
        return;
    box->changeMisureColor(chosen);
    if (automaticColorAction)
        automaticColorAction->setChecked(false);
}

// Each appearance command is seeded with the current box's value and hands
// a new value to that box only.
void ZeWindow::changeAnnotationColor()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    const QColor chosen = chooseColor(box->annotationColor());
    if (chosen.isValid())
        box->changeAnnotationColor(chosen);
}

void ZeWindow::changeAnnotationFont()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    QFont chosen;
    if (chooseFont(box->annotationFont(), &chosen))
        box->changeAnnotationFont(chosen);
}

void ZeWindow::changeGridColor()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    const QColor chosen = chooseColor(box->gridColor());
    if (chosen.isValid())
        box->changeGridColor(chosen);
}

// The pen keeps its width, style, cap and join; only its colour changes.
void ZeWindow::changeRulesPen()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    QPen pen = box->rulesPen();
    const QColor chosen = chooseColor(pen.color());
    if (!chosen.isValid())
        return;
    pen.setColor(chosen);
    box->changeRulesPen(pen);
}

void ZeWindow::changeSelectionColor()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    const QColor chosen = chooseColor(box->selectionColor());
    if (chosen.isValid())
        box->changeSelectionColor(chosen);
}

// ---- Measures of the export rendering ----------------------------------------------------------

void ZeWindow::countMeasures(const QList<ZeMeasure*>& measures, int& c0, int& c1, int& c2, int& c3, int& c4,
                             int& c5, int& c6, int& c7)
{
    int* counters[] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7};
    for (const ZeMeasure* measure : measures) {
        if (measure && measure->measureType >= 0 && measure->measureType <= 7)
            ++*counters[measure->measureType];
    }
}

// ---- About box ---------------------------------------------------------------------------------

QString ZeWindow::aboutText()
{
    const auto esc = [](const char* value) { return QString::fromUtf8(value).toHtmlEscaped(); };
    const QString web = esc(ZE_MAKER_WEB);
    const QString mail = esc(ZE_MAKER_EMAIL);
    // The product block stays as it is in every language.
    QString text = QStringLiteral("<h3>Zelvano</h3>") + QStringLiteral("<h4>Ver. ") + esc(ZE_VERSION_TEXT) +
                   QStringLiteral("</h4>") + QStringLiteral("<p>by ") + esc(ZE_MAKER_NAME) + QStringLiteral("</p>") +
                   QStringLiteral("<p>") + esc(ZE_MAKER_STREET) + QStringLiteral("<br>") + esc(ZE_MAKER_TOWN) +
                   QStringLiteral("<br>") + esc(ZE_MAKER_COUNTRY) + QStringLiteral("</p>") +
                   QStringLiteral("<h4><a href=\"") + web +
                   QStringLiteral("\" style=\"text-decoration:none\"><font color=\"#000000\">") + web +
                   QStringLiteral("</font></a></h4>") + QStringLiteral("<p><a href=\"mailto:") + mail +
                   QStringLiteral("\" style=\"text-decoration:none\"><font color=\"#000000\">Email: ") + mail +
                   QStringLiteral("</font></a></p>");
    // The owner's name read from the toolkit's copyright ends in "e.V.": the
    // sentence's own full stop is not doubled.
    QString owner = QString::fromUtf8(ZE_DCMTK_OWNER).trimmed();
    while (owner.endsWith(QLatin1Char('.')))
        owner.chop(1);
    text += QStringLiteral("<p>") +
            tr("This product uses the DICOM toolkit DCMTK, Copyright (C) %1 %2.")
                .arg(esc(ZE_DCMTK_YEARS), owner.toHtmlEscaped()) +
            QStringLiteral("</p>");
    return text;
}

void ZeWindow::about()
{
    auto* dialog = new ZeCustomDialog(
        tr("About Zelvano"), aboutText(),
        ZeResources::picture(QStringLiteral(":/resources/about.png"), devicePixelRatioF()), this);
    dialog->setStyleSheet(QStringLiteral("QDialog { background-color: white }"));
    QPointer<QDialog> guard = dialog;
    execDialog(dialog);
    // The dialog frees itself when closed; one that was not shown goes now.
    if (guard && !guard->isVisible())
        guard->deleteLater();
}
