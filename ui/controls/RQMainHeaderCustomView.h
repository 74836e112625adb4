#pragma once

#include <QWidget>

#include <functional>

// The main window's module header: its four module buttons report their module code
// (101 app adapt, 102 language, 103 actions, 104 other settings) to the callback.
class RQMainHeaderCustomView : public QWidget
{
    Q_OBJECT
public:
    using ModuleTypeBlock = std::function<void(qint64)>;

    explicit RQMainHeaderCustomView(QWidget* parent = nullptr);

    ModuleTypeBlock moduleTypeBlock() const { return m_moduleTypeBlock; }
    void setModuleTypeBlock(ModuleTypeBlock block) { m_moduleTypeBlock = std::move(block); }

public Q_SLOTS:
    void appBtnClick();
    void languageBtnClick();
    void actionBtnClick();
    void otherBtnClick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void report(qint64 module);

    ModuleTypeBlock m_moduleTypeBlock;
};
