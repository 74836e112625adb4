/*
 * Builds the word-translation text panel in code. It holds a close button, the selected text and
 * its translation in two read-only 112-pixel views with a copy link under each, and a
 * translation-settings link at the bottom. The handed-over text is sent to iFlytek machine
 * translation with the request from RQVexoWorldTranslationView::machineTranslationParam. The
 * answer, or the failure text, goes into the lower view and starts a 5-second close.
 * m_pendingClose is the context of those delayed closes; deleting it cancels them all, as entering
 * the panel and each new request do.
 */
#include "ui/windows/RQWorldTranslationTextView.h"

#include "platform/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "services/translate/RQMachineTranslationRequest.h"
#include "services/translate/RQMachineTranslationResult.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQGeneralPasteboard.h"
#include "ui/controls/RQVexoAlterWhiteBgView.h"
#include "ui/controls/RQWorldTranslationButton.h"
#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

// The selected text and its translation go to debug lines only ("vexo.word.debug=true").
Q_LOGGING_CATEGORY(lcWordTextView, "vexo.word", QtInfoMsg)

namespace {

// Shown when the code is nonzero or any part of the result chain is missing.
const QString kTranslationFailed = QStringLiteral("翻译未成功");

QTextEdit* makeTextView(QWidget* parent)
{
    auto* view = new QTextEdit(parent);
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFocusPolicy(Qt::NoFocus);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: #333333; }"));
    // Equal minimum and maximum fix each view at 112 pixels; longer text scrolls vertically, while
    // the horizontal bar stays off.
    view->setMinimumHeight(112);
    view->setMaximumHeight(112);
    return view;
}

QFrame* makeSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: #E6E6E6;"));
    return line;
}

void addCentred(QVBoxLayout* layout, QWidget* widget)
{
    // Stretches on both sides keep the widget at its fixed size, centred in its row.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    layout->addLayout(row);
}

} // namespace

RQWorldTranslationTextView::RQWorldTranslationTextView(MainQueue& queue, QWidget* parent)
    : QWidget(parent), m_queue(queue)
{
    setObjectName(QStringLiteral("RQWorldTranslationTextView"));
    buildLayout();
    setUp();
}

RQWorldTranslationTextView::~RQWorldTranslationTextView()
{
    // Deleting the context first drops any delayed close still pending.
    delete m_pendingClose.data();
}

void RQWorldTranslationTextView::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    // Zero margins let the background fill the whole panel; the padding comes from the inner
    // layout.
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new RQVexoAlterWhiteBgView(this);
    outer->addWidget(background);

    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(16, 10, 10, 18);
    layout->setSpacing(8);

    auto* titleBar = new QHBoxLayout;
    titleBar->addStretch();
    m_closeBtn = new QPushButton(QStringLiteral("✕"), background);
    m_closeBtn->setFixedSize(28, 28);
    m_closeBtn->setFocusPolicy(Qt::NoFocus);
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setFlat(true);
    m_closeBtn->setStyleSheet(QStringLiteral(
        "QPushButton { color: #999999; font-size: 15px; border: none; border-radius: 14px; background: "
        "transparent; }\nQPushButton:hover { color: #222222; background: #EEEEEE; }\nQPushButton:pressed { "
        "background: #E0E0E0; }"));
    connect(m_closeBtn, &QPushButton::clicked, this, &RQWorldTranslationTextView::closeBtnClick);
    titleBar->addWidget(m_closeBtn);
    layout->addLayout(titleBar);

    m_originTextextView = makeTextView(background);
    m_originTextextView->setObjectName(QStringLiteral("originTextextView"));
    layout->addWidget(m_originTextextView);
    m_originCopyBtn = new RQWorldTranslationButton(background);
    m_originCopyBtn->setObjectName(QStringLiteral("originCopyBtn"));
    addCentred(layout, m_originCopyBtn);

    layout->addWidget(makeSeparator(background));

    m_translationTextView = makeTextView(background);
    m_translationTextView->setObjectName(QStringLiteral("translationTextView"));
    layout->addWidget(m_translationTextView);
    m_translationBtn = new RQWorldTranslationButton(background);
    m_translationBtn->setObjectName(QStringLiteral("translationBtn"));
    addCentred(layout, m_translationBtn);

    // The stretch pushes the settings link down to the bottom edge.
    layout->addStretch();
    m_translationSettingBtn = new RQWorldTranslationButton(background);
    m_translationSettingBtn->setObjectName(QStringLiteral("translationSettingBtn"));
    addCentred(layout, m_translationSettingBtn);
}

void RQWorldTranslationTextView::setUp()
{
    const QFont font = RQFont::systemFontOfSize(16);
    const QColor titleColor = QColor::fromRgbF(0.10196078431372549f, 0.6823529411764706f, 1.0f, 1.0f);
    // Each action is a member name given as text, so renaming originCopyBtnClick,
    // translationBtnClick or translationSettingBtnClick means changing this table too.
    const struct
    {
        RQWorldTranslationButton* button;
        const char* titleKey;
        QByteArray action;
    } buttons[] = {
        {m_originCopyBtn, "recording_copy_TitleString", "originCopyBtnClick"},
        {m_translationBtn, "recording_copy_TitleString", "translationBtnClick"},
        {m_translationSettingBtn, "foundation_app_translationSetting_btnTitle", "translationSettingBtnClick"},
    };
    // Sizing example for the loop: a title 60 pixels wide in the 16-point font gives a link 66
    // pixels wide, and the font's height plus 6 gives its height.
    for (const auto& b : buttons) {
        // Both copy links share one title key, and every title is looked up in the current
        // interface language.
        const QString title = RQChangeLanguage::localizedString(QString::fromLatin1(b.titleKey));
        b.button->setIsHandCursor(true);
        b.button->setDefaultFont(font);
        b.button->setDefaultTitleColor(titleColor);
        b.button->setTextUnderLineStyle(1);
        b.button->setDefaultTitle(title);
        b.button->setTarget(this);
        b.button->setAction(b.action);
        // As wide as its title, so a press beside the text is no press on the link.
        b.button->setFixedSize(QFontMetrics(font).horizontalAdvance(title) + 6,
                               QFontMetrics(font).height() + 6);
    }
    // Centring is set on the documents' default text option, so text set later is centred as well.
    for (QTextEdit* view : {m_originTextextView, m_translationTextView}) {
        view->setFont(font);
        QTextOption option = view->document()->defaultTextOption();
        option.setAlignment(Qt::AlignHCenter);
        view->document()->setDefaultTextOption(option);
    }
}

void RQWorldTranslationTextView::showEvent(QShowEvent* event)
{
    // The styling re-reads the texts of the interface language each time it shows.
    setUp();
    QWidget::showEvent(event);
}

void RQWorldTranslationTextView::takeSelectedText(const QString& text)
{
    // Only the first call counts: an empty first text leaves both views empty, and any later text
    // is ignored.
    if (m_textTaken)
        return;
    m_textTaken = true;
    if (text.isEmpty())
        return;
    m_originTextextView->setPlainText(text);
    qCDebug(lcWordTextView).noquote() << QStringLiteral("粘贴的文字：%1").arg(text);
    translationWithText(text);
}

void RQWorldTranslationTextView::translationWithText(const QString& text)
{
    std::optional<RQMachineTranslationParam> param =
        RQVexoWorldTranslationView::machineTranslationParam(text);
    // Without a target language nothing is sent, and any pending close is left as it is.
    if (!param)
        return;
    // A pending close is dropped before the request, so the panel stays up while the answer is
    // awaited.
    closeWindowWithTimercancle();
    QPointer<RQWorldTranslationTextView> self(this);
    RQMachineTranslationRequest::getMachineTranslationWithParam(
        *param, [self](int code, const QVariant& object) {
            // A view that is gone by now takes no answer.
            if (self)
                self->translationAnswered(code, object);
        });
}

void RQWorldTranslationTextView::translationAnswered(int code, const QVariant& object)
{
    // The clipboard stays the user's: only the copy links write it.
    const auto result = code == 0 ? object.value<std::shared_ptr<RQMachineTranslationResult>>() : nullptr;
    // A missing link or a nonzero code shows only the failure text; no cause is shown on this
    // path.
    if (result && result->data && result->data->result && result->data->result->trans_result)
        m_translationTextView->setPlainText(result->data->result->trans_result->dst);
    else
        m_translationTextView->setPlainText(kTranslationFailed);
    qCDebug(lcWordTextView).noquote()
        << QStringLiteral("text view: %1 | %2")
               .arg(m_originTextextView->toPlainText(), m_translationTextView->toPlainText());
    // The close starts only once an answer has been shown.
    closeWindowWithTimer();
}

void RQWorldTranslationTextView::closeWindowWithTimer()
{
    // The context is reused, so a second call before a cancel adds a second delayed close; one
    // cancel then drops both.
    if (!m_pendingClose)
        m_pendingClose = new QObject(this);
    m_queue.after(kCloseDelayMs, m_pendingClose, []() { closeWindows(); });
}

void RQWorldTranslationTextView::closeWindowWithTimercancle()
{
    // The QPointer becomes null, so the next closeWindowWithTimer creates a new context.
    delete m_pendingClose.data();
}

void RQWorldTranslationTextView::closeWindows()
{
    // Hides every text window, not only the one holding this view.
    for (RQWorldTranslationTextWindow* panel : RQWorldTranslationTextWindow::allWindows())
        panel->orderOut();
}

QVariant RQWorldTranslationTextView::getWithKey(const QString& key)
{
    return UserDefaults::standardUserDefaults().objectForKey(key);
}

QWidget* RQWorldTranslationTextView::mainWindow()
{
    // The first top-level widget named "mainWindow" is returned; the result is null when there is
    // none.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("mainWindow"))
            return widget;
    }
    return nullptr;
}

void RQWorldTranslationTextView::enterEvent(QEnterEvent* event)
{
    closeWindowWithTimercancle();
    QWidget::enterEvent(event);
}

void RQWorldTranslationTextView::leaveEvent(QEvent* event)
{
    // Leaving always schedules a close, even before any answer or when one is already pending.
    closeWindowWithTimer();
    QWidget::leaveEvent(event);
}

void RQWorldTranslationTextView::originCopyBtnClick(QObject*)
{
    QTextEdit* view = m_originTextextView;
    RQGeneralPasteboard::copyQueued(this, [view]() { return view->toPlainText(); });
}

void RQWorldTranslationTextView::translationBtnClick(QObject*)
{
    QTextEdit* view = m_translationTextView;
    RQGeneralPasteboard::copyQueued(this, [view]() { return view->toPlainText(); });
}

void RQWorldTranslationTextView::translationSettingBtnClick(QObject*)
{
    // The notification goes out first, before the main window is brought forward.
    NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("translationSettingNSNotification"));
    if (QWidget* main = mainWindow()) {
        main->show();
        main->raise();
    }
    // The panel's window closes whether or not a main window was found.
    window()->close();
}

void RQWorldTranslationTextView::closeBtnClick()
{
    // Hides the panels through closeWindows rather than closing this view's window.
    closeWindows();
}
