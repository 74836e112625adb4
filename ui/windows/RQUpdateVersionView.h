#pragma once

#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class RQUpdateVersionView;
}

class QLabel;
class QPushButton;
class RQUploadVersionClickView;

// The content of the update prompt, from the layout "RQUpdateVersionView": a localized
// title, the new version number and two clickable areas (confirm and cancel).
class RQUpdateVersionView : public QWidget
{
    Q_OBJECT
public:
    explicit RQUpdateVersionView(QWidget* parent = nullptr);
    ~RQUpdateVersionView() override;

    // Keeps the version record and shows the title and its "ver" (empty when "ver" is
    // missing or not a text). Texts are shown as plain text.
    void updateWindowWithDic(const QVariantMap& dic);

    QLabel* titleText() const;
    QLabel* versionText() const;
    RQUploadVersionClickView* sureView() const;
    RQUploadVersionClickView* cancelView() const;
    QLabel* versionNameTF() const;
    QLabel* versionTF() const;
    QPushButton* sureBtn() const;
    QPushButton* afterBtn() const;
    QPushButton* updateBtn() const;
    std::optional<QVariantMap> versionDic;

private:
    std::unique_ptr<Ui::RQUpdateVersionView> ui;
};
