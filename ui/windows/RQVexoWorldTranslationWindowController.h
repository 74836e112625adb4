#pragma once

#include "ui/windows/RQVexoFloatingWindowController.h"

#include <memory>

namespace Ui {
class RQVexoWorldTranslationWindowController;
}
class QLabel;
class QPushButton;
class RQCustomButton;
class RQLineLimitedTextField;
class RQVexoCustomButton;

// The word-translation panel as a window of its own, from the layout
// "RQVexoWorldTranslationWindowController": styled as the panel is, once, and otherwise
// empty; it takes no text, translates nothing and has no close timer. Its language
// button opens the language settings, its copy buttons copy the two fields, its close
// button closes it. Closing releases it. Only RQVexoWorldTranslationImageViewWindowController
// opens it.
class RQVexoWorldTranslationWindowController : public RQVexoFloatingWindowController
{
    Q_OBJECT
public:
    explicit RQVexoWorldTranslationWindowController(QWidget* parent = nullptr);
    ~RQVexoWorldTranslationWindowController() override;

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

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoWorldTranslationWindowController> ui;
};
