#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class MainQueue;
class QPushButton;
class QTextEdit;
class RQWorldTranslationButton;

// A second form of the word-translation panel's content: the selected text and its
// translation through iFlytek machine translation, centred in two text views, with two
// copy links, a link to the translation settings and a close button. It hides every
// word-translation panel 5 seconds after the answer, or after the pointer leaves it;
// the pointer inside holds it open. No feature opens it.
class RQWorldTranslationTextView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 5000;

    explicit RQWorldTranslationTextView(MainQueue& queue, QWidget* parent = nullptr);
    ~RQWorldTranslationTextView() override;

    // The text the view translates, handed over once, as the panel takes it: shown and
    // sent for translation (an empty text sends nothing).
    void takeSelectedText(const QString& text);
    // Sends `text` to iFlytek machine translation with the word-translation languages of
    // the settings (nothing without a target language) and shows the answer.
    void translationWithText(const QString& text);

    // Hides every word-translation panel 5 seconds from now (each call one more).
    void closeWindowWithTimer();
    // Cancels every pending hiding of this view.
    void closeWindowWithTimercancle();
    bool hasPendingClose() const { return !m_pendingClose.isNull(); }
    // Hides every word-translation panel.
    static void closeWindows();
    // The user-defaults object for `key`.
    static QVariant getWithKey(const QString& key);
    // The application's main window (the settings), if there is one.
    static QWidget* mainWindow();

    QTextEdit* translationTextView() const { return m_translationTextView; }
    QTextEdit* originTextextView() const { return m_originTextextView; }
    RQWorldTranslationButton* originCopyBtn() const { return m_originCopyBtn; }
    RQWorldTranslationButton* translationBtn() const { return m_translationBtn; }
    RQWorldTranslationButton* translationSettingBtn() const { return m_translationSettingBtn; }
    QPushButton* closeBtn() const { return m_closeBtn; }

public Q_SLOTS:
    void originCopyBtnClick(QObject* sender);
    void translationBtnClick(QObject* sender);
    // Opens the translation settings: posts "translationSettingNSNotification", brings
    // the main window to the front and closes this view's window.
    void translationSettingBtnClick(QObject* sender);
    void closeBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    // The pointer pause, from the view's own area.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buildLayout();
    // The styling of every draw: titles, fonts, colours and actions.
    void setUp();
    void translationAnswered(int code, const QVariant& object);

    MainQueue& m_queue;
    QTextEdit* m_translationTextView = nullptr;
    QTextEdit* m_originTextextView = nullptr;
    RQWorldTranslationButton* m_originCopyBtn = nullptr;
    RQWorldTranslationButton* m_translationBtn = nullptr;
    RQWorldTranslationButton* m_translationSettingBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    bool m_textTaken = false;
    // Every pending hiding is bound to this object: deleting it cancels them all.
    QPointer<QObject> m_pendingClose;
};
