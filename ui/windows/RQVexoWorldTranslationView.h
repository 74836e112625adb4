#pragma once

#include "services/translate/RQKXTranslationParam.h"
#include "services/translate/RQMachineTranslationParam.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class RQVexoWorldTranslationView;
}
class MainQueue;
class QLabel;
class QPushButton;
class RQCustomButton;
class RQLineLimitedTextField;
class RQVexoCustomButton;

// The content of the word-translation panel: the selected text and its translation
// through the KX text translation service, each with a copy button, a button that
// opens the language settings and the panel's own close button. Once the answer is
// shown the panel hides 5 seconds later; the pointer inside the panel holds it open.
class RQVexoWorldTranslationView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 5000;

    explicit RQVexoWorldTranslationView(MainQueue& queue, QWidget* parent = nullptr);
    ~RQVexoWorldTranslationView() override;

    // The text the panel translates, handed over once when it opens: shown and sent
    // for translation (an empty text sends nothing).
    void takeSelectedText(const QString& text);
    // Sends `text` to the KX text translation service with the word-translation
    // languages of the settings; the answer is shown when it comes.
    void kx_audioTranslationWithText(const QString& text);
    // The request for `text` from the user defaults of this moment: sys "osx", the
    // source and target language ids of "k_wordOriginalTranslationValue" and
    // "k_wordTargetTranslationValue" ("en_us" as the source is 3).
    static RQKXTranslationParam wordTranslationParam(const QString& text);

    // Sends `text` to iFlytek machine translation instead, with the word-translation
    // languages of the settings; nothing is sent without a target language. The answer
    // (or "翻译未成功") is shown and starts the close timer. No control calls it.
    void translationWithText(const QString& text);
    // The iFlytek request for `text`: `to` the target language of the settings, `from`
    // the source language of the settings or, without one, the language guessed from the
    // text ("cn" for Chinese), the text in Base64. Nothing without a target language.
    static std::optional<RQMachineTranslationParam> machineTranslationParam(const QString& text);
    // The service's source language for `text` when the settings name none.
    static QString guessedSourceLanguage(const QString& text);
    // The user-defaults object for `key`.
    static QVariant getWithKey(const QString& key);

    // The styling of the panel's elements, shared with the window-controller form of the
    // panel: 4 lines at most for both texts, the title, the language-setting button and the
    // copy buttons, whose actions ("originCopyBtnClick", "translationCopyBtnClick") go to
    // `target`.
    static void styleElements(QLabel* title, RQLineLimitedTextField* origin, RQCustomButton* language,
                              RQLineLimitedTextField* translation, RQVexoCustomButton* originCopy,
                              RQVexoCustomButton* translationCopy, QObject* target);

    // Starts the close timer anew (one shot, 5 seconds), replacing one that runs.
    void closeWindowWithTimer();
    // Hides every panel.
    static void closeWindows();
    bool hasCloseTimer() const { return !m_timer.isNull(); }

    QLabel* worldTranslationTitleTF() const;
    RQLineLimitedTextField* originTF() const;
    RQCustomButton* languageBtn() const;
    RQLineLimitedTextField* worldTranslationTF() const;
    RQVexoCustomButton* originCopyBtn() const;
    RQVexoCustomButton* worldTranslationCopyBtn() const;
    QPushButton* closeBtn() const;

public Q_SLOTS:
    void languageBtnClick();
    void originCopyBtnClick(QObject* sender);
    void translationCopyBtnClick(QObject* sender);

protected:
    // The pointer pause, from the panel's own area only.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setUp();
    void translationAnswered(int code, const QVariant& object);
    void machineTranslationAnswered(int code, const QVariant& object);
    void showTranslation(const QString& text);
    // "翻译未成功", or `cause` when the user can act on it (a request that was not sent
    // for want of its service settings), shown whole.
    void showFailure(const QString& cause);

    std::unique_ptr<Ui::RQVexoWorldTranslationView> ui;
    MainQueue& m_queue;
    bool m_textTaken = false;
    // The running close timer: the delayed close is bound to this object, so
    // releasing it stops the timer.
    QPointer<QObject> m_timer;
};
