#pragma once

#include <QVariantMap>
#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoVersionWindowController;
}

class QLabel;
class QPushButton;

// The version window: shows the running version, looks up the latest one and, when
// that is newer, offers to open its download address; when the lookup cannot be made or
// gives no version, it says why. It deletes itself when closed.
class RQVexoVersionWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoVersionWindowController(QWidget* parent = nullptr);
    ~RQVexoVersionWindowController() override;

    void getVersion();
    bool localCompareWithAppStoreVerson(const QString& serverVersion) const;

    QLabel* versionNameTF() const;
    QLabel* versionTF() const;
    // Why the update check could not run; hidden while nothing went wrong.
    QLabel* versionCheckTF() const;
    QPushButton* sureBtn() const;
    QPushButton* afterBtn() const;
    QPushButton* updateBtn() const;
    // The "data" member of the last version reply that announced a version.
    QVariantMap versionDic;

    // A download address the update button may open: an http or https URL with a host.
    static bool isOpenableDownloadAddress(const QUrl& url);

public Q_SLOTS:
    void updateBtnClick();

private:
    void windowDidLoad();
    void showUpdateOffer(const QString& version);
    void showCheckProblem(const QString& key);

    std::unique_ptr<Ui::RQVexoVersionWindowController> ui;
};
