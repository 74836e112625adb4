#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoAboutWindowController;
}

class QLabel;

// The about window: the running version over the chosen background image.
class RQVexoAboutWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoAboutWindowController(QWidget* parent = nullptr);
    ~RQVexoAboutWindowController() override;

    QLabel* bgImageView() const;
    QLabel* versionLabelTF() const;
    QLabel* aboutTitleTF() const;
    // The name of the image the background shows.
    QString backgroundImageName() const { return m_backgroundImageName; }

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoAboutWindowController> ui;
    QString m_backgroundImageName;
};
