#include "app/RQVexoMainViewController.h"

#include "ui_RQVexoMainViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMain, "vexo.main")

RQVexoMainViewController::RQVexoMainViewController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoMainViewController>())
{
    ui->setupUi(this);
    viewDidLoad();
}

RQVexoMainViewController::~RQVexoMainViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RQVexoMainViewController::viewDidLoad()
{
    initialize();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("KeyNSNotificationCenter"),
                       [this](const Notification& note) { allKeyNotification(note); });
}

void RQVexoMainViewController::initialize()
{
    presskey = QStringLiteral("0");
    savekey = QStringLiteral("0");
    AnalysisFlag = 0;
}

void RQVexoMainViewController::allKeyNotification(const Notification& note)
{
    qCDebug(lcMain) << "feature key" << note.userInfo;
}

void RQVexoMainViewController::reloadBaseData()
{
    const bool ip = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"));
    RQLanguagePairDefaults::storeSynchronizingEachPair(
        RQLanguagePairDefaults::interfaceLanguageResetRow(ip, RQChangeLanguage::userLanguage()));
}
