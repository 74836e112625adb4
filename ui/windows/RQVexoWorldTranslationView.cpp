/*
 * Fills the word-translation panel. The handed-over text goes into the origin field and out to the
 * KX service. The answer comes back through a QPointer guard, is queued onto the main queue and
 * shown, and a 5-second close timer then starts. The timer is a QObject whose deletion drops the
 * delayed close, so entering the panel deletes it and leaving restarts it. styleElements is shared
 * with the window-controller form, whose copy slots it wires by name, and machineTranslationParam
 * is also used by the text view.
 */
#include "ui/windows/RQVexoWorldTranslationView.h"

#include "ui_RQVexoWorldTranslationView.h"

#include "platform/MainQueue.h"
#include "platform/foundation/FoundationText.h"
#include "platform/foundation/StringTokenizer.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQParamTools.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQServiceSettingsNotice.h"
#include "services/support/RQVexoLogManager.h"
#include "services/translate/RQKXTranslationExecutor.h"
#include "services/translate/RQKXTranslationResult.h"
#include "services/translate/RQMachineTranslationRequest.h"
#include "services/translate/RQMachineTranslationResult.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQGeneralPasteboard.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"

#include <QLoggingCategory>

// Lines that carry the selected text or its translation are debug lines, off unless
// asked for ("vexo.word.debug=true").
Q_LOGGING_CATEGORY(lcWordPanel, "vexo.word", QtInfoMsg)

namespace {

// Shown when no usable answer comes and there is no cause to show, or when the KX reply code is
// anything other than 8000.
const QString kTranslationFailed = QStringLiteral("翻译未成功");

} // namespace

RQVexoWorldTranslationView::RQVexoWorldTranslationView(MainQueue& queue, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoWorldTranslationView>()), m_queue(queue)
{
    ui->setupUi(this);
    setUp();
}

RQVexoWorldTranslationView::~RQVexoWorldTranslationView()
{
    // Deleting the timer object drops any pending close before the panel goes; with no timer,
    // data() is null and deleting null does nothing.
    delete m_timer.data();
}

void RQVexoWorldTranslationView::setUp()
{
    // Passing `this` as the target sends the copy buttons to originCopyBtnClick and
    // translationCopyBtnClick of this class.
    styleElements(ui->worldTranslationTitleTF, ui->originTF, ui->languageBtn, ui->worldTranslationTF,
                  ui->originCopyBtn, ui->worldTranslationCopyBtn, this);
    connect(ui->languageBtn, &RQCustomButton::clicked, this, &RQVexoWorldTranslationView::languageBtnClick);
    connect(ui->closeBtn, &QPushButton::clicked, this, [this]() { window()->close(); });
}

void RQVexoWorldTranslationView::styleElements(QLabel* title, RQLineLimitedTextField* origin,
                                               RQCustomButton* language, RQLineLimitedTextField* translation,
                                               RQVexoCustomButton* originCopy,
                                               RQVexoCustomButton* translationCopy, QObject* target)
{
    // Both fields start capped at 4 lines; showFailure lifts the cap on the translation field when
    // it shows a cause.
    origin->setMaximumNumberOfLines(4);
    translation->setMaximumNumberOfLines(4);
    title->setText(
        RQChangeLanguage::localizedString(QStringLiteral("foundation_app_language_worldTranslationString")));

    language->setFont(RQFont::systemFontOfSize(13));
    language->setTitleNormalColor(Qt::white);
    language->setTitleHighlightColor(Qt::white);
    language->setBackgroundHighlightColor(QColor(0xE0, 0x7F, 0x4B));
    language->setMomentary(true);
    language->awakeFromNib();
    RQVexoFloatingWindowController::setupLanguageSettingButton(language);
    language->setOnAnimateDuration(0.1);
    language->setOffAnimateDuration(0.2);

    // The action is given as a slot name, so every target class must keep slots of exactly these
    // names; this view and the window controller both declare them.
    RQVexoFloatingWindowController::setupCopyButton(originCopy, target, "originCopyBtnClick");
    RQVexoFloatingWindowController::setupCopyButton(translationCopy, target, "translationCopyBtnClick");
}

void RQVexoWorldTranslationView::takeSelectedText(const QString& text)
{
    // Only the first call counts. The flag is set before the empty check, so an empty first text
    // leaves the panel empty, and any later text is ignored.
    if (m_textTaken)
        return;
    m_textTaken = true;
    if (text.isEmpty())
        return;
    ui->originTF->setText(text);
    qCDebug(lcWordPanel).noquote() << QStringLiteral("粘贴的文字：%1").arg(text);
    kx_audioTranslationWithText(text);
}

RQKXTranslationParam RQVexoWorldTranslationView::wordTranslationParam(const QString& text)
{
    RQKXTranslationParam param;
    param.sys = QStringLiteral("osx");
    param.sysVer = QStringLiteral("1.0.0");
    param.ver = QStringLiteral("1.0");
    param.body = std::make_shared<RQKXTranslationBodyParam>();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Both settings are read anew on each call, so a language change applies to the next request,
    // not to one already sent.
    QString source = defaults.stringForKey(QStringLiteral("k_wordOriginalTranslationValue"));
    const QString target = defaults.stringForKey(QStringLiteral("k_wordTargetTranslationValue"));
    qCInfo(lcWordPanel).noquote() << QStringLiteral("--sourceStr--%1--targetStr----%2---")
                                         .arg(FoundationText::describe(source),
                                              FoundationText::describe(target));
    // A source of "en_us" is not numeric and becomes id 3; any other source is converted as it
    // stands. Example: source "en_us" and target "1" give sourceTid 3 and targetTid 1.
    if (FoundationText::integerValue(source) == 0 && source == QLatin1String("en_us"))
        source = QStringLiteral("3");
    param.body->sourceTid = FoundationText::integerValue(source);
    param.body->targetTid = FoundationText::integerValue(target);
    param.body->content = text;
    return param;
}

void RQVexoWorldTranslationView::kx_audioTranslationWithText(const QString& text)
{
    qCDebug(lcWordPanel).noquote() << QStringLiteral("-----KX翻译取词---text--%1-").arg(text);
    RQKXTranslationParam param = wordTranslationParam(text);
    // The answer may come after the panel is gone; the QPointer is null by then and the answer is
    // dropped.
    QPointer<RQVexoWorldTranslationView> self(this);
    RQKXTranslationExecutor::getMachineTranslationWithParam(param, [self](int code, const QVariant& object) {
        // A panel that is gone by now takes no answer.
        if (self)
            self->translationAnswered(code, object);
    });
}

void RQVexoWorldTranslationView::translationAnswered(int code, const QVariant& object)
{
    // A nonzero code counts as failure without the object being looked at. A zero code whose
    // object holds another type also yields null here.
    const auto result = code == 0 ? object.value<std::shared_ptr<RQKXTranslationResult>>() : nullptr;
    if (!result || !result->body) {
        // The cause is taken from the failed object. showFailure shows it whole when it is
        // non-empty and the failure text otherwise.
        const QString cause = RQServiceSettingsNotice::textFor(object);
        // The display step runs through the main queue, with this view given as the context.
        m_queue.async(this, [this, cause]() { showFailure(cause); });
    } else {
        const QString translated = result->body->translatedText;
        RQVexoLogManager::setLogWithLog(
            QStringLiteral("KX取词翻译最终结果--%1")
                .arg(translated.isNull() ? QStringLiteral("(null)") : translated));
        // The reply code is copied out so the queued lambda holds only values, not the result
        // object.
        const qint64 replyCode = result->code;
        m_queue.async(this, [this, translated, replyCode]() {
            if (replyCode != 8000) {
                showTranslation(kTranslationFailed);
                return;
            }
            // The text goes through unescapeTranslation only for display; the log line above
            // records it as received.
            const QString shown = RQKXTranslationExecutor::unescapeTranslation(translated);
            qCDebug(lcWordPanel).noquote() << QStringLiteral("resultStr = %1").arg(shown);
            showTranslation(shown);
        });
    }
    // The close timer starts on every answer, success or failure, without waiting for the queued
    // display to run.
    closeWindowWithTimer();
}

QVariant RQVexoWorldTranslationView::getWithKey(const QString& key)
{
    return UserDefaults::standardUserDefaults().objectForKey(key);
}

QString RQVexoWorldTranslationView::guessedSourceLanguage(const QString& text)
{
    const QString guess = StringTokenizer::copyBestStringLanguage(text);
    // The service's code of Chinese, in either script.
    if (guess == QLatin1String("zh-Hans") || guess == QLatin1String("zh-Hant"))
        return QStringLiteral("cn");
    // Any other guess is passed on unchanged as the service language code.
    return guess;
}

std::optional<RQMachineTranslationParam>
RQVexoWorldTranslationView::machineTranslationParam(const QString& text)
{
    const QString target =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("k_wordTargetTranslationValue"));
    // Without a target language no request is built at all, so the caller sends nothing and starts
    // no timer.
    if (target.isEmpty())
        return std::nullopt;
    QString source =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("k_wordOriginalTranslationValue"));
    // An empty source setting means the language is guessed from the text; Chinese text, for
    // example, gives "cn".
    if (source.isEmpty())
        source = guessedSourceLanguage(text);
    qCInfo(lcWordPanel).noquote() << FoundationText::describe(source);

    RQMachineTranslationParam param;
    param.common = std::make_shared<RQMachineTranslationCommonModel>();
    param.business = std::make_shared<RQMachineTranslationBusinessModel>();
    param.business->from = source;
    param.business->to = target;
    param.data = std::make_shared<RQMachineTranslationDataModel>();
    // The text travels Base64-encoded in the data model, and the common model is left at its
    // defaults.
    param.data->text = RQParamTools::base64EncodeString(text);
    return param;
}

void RQVexoWorldTranslationView::translationWithText(const QString& text)
{
    std::optional<RQMachineTranslationParam> param = machineTranslationParam(text);
    // With no target language set, nothing is sent and the translation field stays as it was.
    if (!param)
        return;
    QPointer<RQVexoWorldTranslationView> self(this);
    RQMachineTranslationRequest::getMachineTranslationWithParam(
        *param, [self](int code, const QVariant& object) {
            if (self)
                self->machineTranslationAnswered(code, object);
        });
}

void RQVexoWorldTranslationView::machineTranslationAnswered(int code, const QVariant& object)
{
    // The clipboard stays the user's: only the copy buttons write it.
    const auto result = code == 0 ? object.value<std::shared_ptr<RQMachineTranslationResult>>() : nullptr;
    // Every link of the result chain must be present; a missing one counts as failure and shows
    // the cause or the failure text.
    if (result && result->data && result->data->result && result->data->result->trans_result)
        showTranslation(result->data->result->trans_result->dst);
    else
        showFailure(RQServiceSettingsNotice::textFor(object));
    // On this path the answer is shown directly rather than through the queue, and the close timer
    // then starts.
    closeWindowWithTimer();
}

void RQVexoWorldTranslationView::showTranslation(const QString& text)
{
    // Both answer paths end here; the debug line pairs the origin text with what is shown.
    ui->worldTranslationTF->setText(text);
    qCDebug(lcWordPanel).noquote() << QStringLiteral("panel: %1 | %2").arg(ui->originTF->text(), text);
}

void RQVexoWorldTranslationView::showFailure(const QString& cause)
{
    if (cause.isEmpty()) {
        showTranslation(kTranslationFailed);
        return;
    }
    // What to set up is read whole: the field takes the room below it.
    ui->worldTranslationTF->setMaximumNumberOfLines(0);
    ui->worldTranslationTF->setMaximumHeight(QWIDGETSIZE_MAX);
    showTranslation(cause);
}

void RQVexoWorldTranslationView::closeWindowWithTimer()
{
    // The old timer object is replaced, not added to: deleting it drops its pending close, so at
    // most one close is ever pending. Example: answers at 0 s and 3 s hide the panels at 8 s.
    delete m_timer.data();
    auto* timer = new QObject(this);
    m_timer = timer;
    // The lambda captures nothing from this view, and it hides every text window, not only the one
    // holding this panel.
    m_queue.after(kCloseDelayMs, timer, []() { closeWindows(); });
}

void RQVexoWorldTranslationView::closeWindows()
{
    for (RQWorldTranslationTextWindow* panel : RQWorldTranslationTextWindow::allWindows())
        panel->orderOut();
}

void RQVexoWorldTranslationView::enterEvent(QEnterEvent* event)
{
    // The pointer inside holds the panel open: deleting the timer object cancels the pending
    // close.
    delete m_timer.data();
    QWidget::enterEvent(event);
}

void RQVexoWorldTranslationView::leaveEvent(QEvent* event)
{
    // A close restarts only when none is pending, so leaving never postpones a close already under
    // way. Leaving before any answer also starts one.
    if (!m_timer)
        closeWindowWithTimer();
    QWidget::leaveEvent(event);
}

void RQVexoWorldTranslationView::languageBtnClick()
{
    // qobject_cast yields null when the panel sits in a window that is not an
    // RQVexoFloatingWindowController.
    RQVexoFloatingWindowController::languageSettingClicked(
        qobject_cast<RQVexoFloatingWindowController*>(window()));
}

void RQVexoWorldTranslationView::originCopyBtnClick(QObject*)
{
    QLabel* field = ui->originTF;
    // The field itself is captured, not its text, so copyQueued gets the text through the lambda.
    RQGeneralPasteboard::copyQueued(this, [field]() { return field->text(); });
}

void RQVexoWorldTranslationView::translationCopyBtnClick(QObject*)
{
    QLabel* field = ui->worldTranslationTF;
    RQGeneralPasteboard::copyQueued(this, [field]() { return field->text(); });
}

// These accessors hand out widgets the form placed under this view. The view owns them, so callers
// must not delete them.
QLabel* RQVexoWorldTranslationView::worldTranslationTitleTF() const
{
    return ui->worldTranslationTitleTF;
}

RQLineLimitedTextField* RQVexoWorldTranslationView::originTF() const
{
    return ui->originTF;
}

RQCustomButton* RQVexoWorldTranslationView::languageBtn() const
{
    return ui->languageBtn;
}

RQLineLimitedTextField* RQVexoWorldTranslationView::worldTranslationTF() const
{
    return ui->worldTranslationTF;
}

RQVexoCustomButton* RQVexoWorldTranslationView::originCopyBtn() const
{
    return ui->originCopyBtn;
}

RQVexoCustomButton* RQVexoWorldTranslationView::worldTranslationCopyBtn() const
{
    return ui->worldTranslationCopyBtn;
}

QPushButton* RQVexoWorldTranslationView::closeBtn() const
{
    return ui->closeBtn;
}
