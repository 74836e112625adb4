#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class RQTitleColorSettingViewController;
}

class QPushButton;

// The title-colour popover: one button per background image, its tag the image's
// number. A choice names the image "bgImage-<tag>", hands it to the callback, stores it
// under "ColorSettingBg" and closes the popover.
class RQTitleColorSettingViewController : public QWidget
{
    Q_OBJECT
public:
    using TitleColorSettingBlock = std::function<void(const QString& imageName)>;

    explicit RQTitleColorSettingViewController(QWidget* parent = nullptr);
    ~RQTitleColorSettingViewController() override;

    void setTitleColorSettingBlock(TitleColorSettingBlock block) { m_block = std::move(block); }
    // The choice buttons, in the order of their tags.
    QList<QPushButton*> colorButtons() const;

    void titleColorClick(QObject* sender);
    void close();

private:
    std::unique_ptr<Ui::RQTitleColorSettingViewController> ui;
    TitleColorSettingBlock m_block;
};
