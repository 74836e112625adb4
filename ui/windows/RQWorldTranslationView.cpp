/*
 * Runs the translate icon's content: enter and leave keep m_flag, and while the filter is
 * installed every left press in the application reaches leftMouseWithEvent, which acts only with
 * m_flag 1. Acting replaces the open panels with a new one carrying the selected text, ends the
 * watch and closes the icon.
 */
#include "ui/windows/RQWorldTranslationView.h"

#include "ui_RQWorldTranslationView.h"

#include "platform/foundation/NamedImage.h"
#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"

#include <QApplication>
#include <QMouseEvent>

RQWorldTranslationView::RQWorldTranslationView(MainQueue& queue, const QString& selectedText, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQWorldTranslationView>()), m_queue(queue),
      m_selectedText(selectedText)
{
    // The ui widgets exist only after setupUi, so the pixmap, scaled to the label's designed size,
    // has to follow it.
    ui->setupUi(this);
    // The white background and its shadow are the window's.
    ui->bgImg->setPixmap(NamedImage::pixmap(QStringLiteral("word_translate_icon"), ui->bgImg->size()));
}

RQWorldTranslationView::~RQWorldTranslationView()
{
    removePressFilter();
}

QWidget* RQWorldTranslationView::bgView() const
{
    return ui->bgView;
}

QLabel* RQWorldTranslationView::bgImg() const
{
    return ui->bgImg;
}

void RQWorldTranslationView::installPressFilter()
{
    // m_filtering keeps the filter installed at most once, so repeated shows add nothing and a
    // second removal does nothing.
    if (m_filtering || !qApp)
        return;
    qApp->installEventFilter(this);
    m_filtering = true;
}

void RQWorldTranslationView::removePressFilter()
{
    if (m_filtering && qApp)
        qApp->removeEventFilter(this);
    m_filtering = false;
}

bool RQWorldTranslationView::eventFilter(QObject* watched, QEvent* event)
{
    // A press reaches its window first, then the widgets under it: the window sees
    // each press once.
    if (m_filtering && event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            leftMouseWithEvent(press);
    }
    // Returning false lets every press go on to its target as usual.
    return false;
}

void RQWorldTranslationView::enterEvent(QEnterEvent* event)
{
    m_flag = 1;
    QWidget::enterEvent(event);
}

void RQWorldTranslationView::leaveEvent(QEvent* event)
{
    m_flag = 0;
    QWidget::leaveEvent(event);
}

void RQWorldTranslationView::leftMouseWithEvent(QMouseEvent*)
{
    if (m_flag != 1)
        return;
    showTranslationWindows();
    // The watch ends here as well as on hide, so no later press can open another panel.
    removePressFilter();
    window()->close();
}

void RQWorldTranslationView::showTranslationWindows()
{
    for (RQWorldTranslationTextWindow* panel : RQWorldTranslationTextWindow::allWindows())
        panel->orderOut();
    // The plain constructor gives RQVexoWorldTranslationView content, so view() is set; the text
    // is handed over once the panel shows.
    auto* panel = new RQWorldTranslationTextWindow(m_queue);
    panel->orderFrontAtPanelOrigin();
    panel->view()->takeSelectedText(m_selectedText);
}
