#pragma once

#include "services/translate/RQKXTranslationParam.h"

#include <QPointer>
#include <QWidget>

#include <memory>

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
    void showTranslation(const QString& text);

    std::unique_ptr<Ui::RQVexoWorldTranslationView> ui;
    MainQueue& m_queue;
    bool m_textTaken = false;
    // The running close timer: the delayed close is bound to this object, so
    // releasing it stops the timer.
    QPointer<QObject> m_timer;
};
