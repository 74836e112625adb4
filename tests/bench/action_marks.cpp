// What a click on the actions page costs the main thread, with 10 and with 500 stored
// actions: a row's mark, and "select all" from no row marked. Each page is the real one
// in a main window of its own (background, panels and list) on the offscreen platform;
// the time runs from the click until the events it caused and the repaint of the
// window are handled. The two pages are clicked in turn, so that the load of the
// machine falls on both alike. The goal: at 500 actions each click takes at most 20 ms
// of the main thread's CPU time, and at most twice what it takes at 10.
#include "app/PBApplication.h"
#include "app/RQVexoMainViewController.h"
#include "platform/Platform.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/actions/RQActionStore.h"
#include "settings/actions/RQVexoActionCell.h"
#include "settings/actions/RQVexoActionSettingView.h"
#include "support/TestApplication.h"
#include "support/TestHome.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int kMarkClicks = 300;
constexpr int kSelectAllClicks = 25;

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Stores `count` actions of every kind: the first through the store, the others in one
// transaction of the same form.
bool storeActions(int count)
{
    if (!RQActionStore::insertAction(RQActionModel(QStringLiteral("Action 0"), RQActionTypeWebAddress,
                                                   QStringLiteral("https://example.test/0"))))
        return false;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench.fill"));
        db.setDatabaseName(RQActionStore::databasePath());
        ok = db.open() && db.transaction();
        for (int i = 1; ok && i < count; ++i) {
            QSqlQuery q(db);
            ok = q.prepare(QStringLiteral("INSERT INTO RQActionModel (name, type, url, bookmark, selected, "
                                          "isLoading) VALUES (?, ?, ?, ?, 0, 0)"));
            const int type = i % 3;
            const QString path =
                QStringLiteral("/home/someone/Documents/Project %1/notes and plans.txt").arg(i);
            q.addBindValue(QStringLiteral("Action %1").arg(i));
            q.addBindValue(type);
            q.addBindValue(type == 0
                               ? QStringLiteral("https://wiki.example.test/team/page-%1?view=full").arg(i)
                           : type == 1 ? QStringLiteral("Vexo Notes")
                                       : QStringLiteral("file://") + path);
            q.addBindValue(type == 2 ? QVariant(path.toUtf8()) : QVariant(QMetaType::fromType<QByteArray>()));
            ok = ok && q.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench.fill"));
    return ok;
}

// The paint events of one widget while it lives.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCount() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        m_count += e->type() == QEvent::Paint;
        return false;
    }
    int count() const { return m_count; }

private:
    QPointer<QWidget> m_widget;
    int m_count = 0;
};

// Median and worst of the samples, in milliseconds.
struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures figuresOf(QList<qint64> ns)
{
    if (ns.isEmpty())
        return {};
    std::sort(ns.begin(), ns.end());
    return {ns.at(ns.size() / 2) / 1e6, ns.last() / 1e6};
}

// A main window of its own home, showing the actions page with `actions` stored.
class PageRig
{
public:
    explicit PageRig(int actions) : m_actions(actions)
    {
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        m_ok = storeActions(actions);
        m_platform = Platform::createFake();
        m_controller = std::make_unique<RQVexoMainViewController>(*m_platform);
        m_controller->resize(860, 600);
        m_controller->show();
        m_controller->selectedActionBtn();
        m_ok = m_ok && waitUntil([&] { return m_controller->windowHandle()->isExposed(); }, 20000);
        spinFor(300);
        m_ok = m_ok && page()->content().size() == actions &&
               page()->actionTableView()->rowCount() == actions + 1;
        if (!m_ok)
            std::fprintf(stderr, "the page with %d actions could not be set up\n", actions);
    }

    int actions() const { return m_actions; }
    bool ok() const { return m_ok; }
    RQVexoActionSettingView* page() const { return m_controller->vexoActionSettingView(); }
    RQVexoActionCell* cell(int row) const
    {
        return qobject_cast<RQVexoActionCell*>(page()->actionTableView()->cellWidget(row, 0));
    }

    // A click on the first row's name.
    void clickMark()
    {
        const bool before = page()->content().at(0).selected;
        QLabel* name = cell(1)->actionNameTF();
        m_mark << measure([&] { QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center()); });
        check(page()->content().at(0).selected != before &&
              cell(1)->selectStateImageName() ==
                  (before ? QStringLiteral("action_nor") : QStringLiteral("action_select")));
    }
    // "Select all" with no row marked; the marks are cleared again after it.
    void clickSelectAll()
    {
        if (page()->content().at(0).selected) {
            QTest::mouseClick(page()->reverseSelectBtn(), Qt::LeftButton);
            settle();
        }
        m_selectAll << measure([&] { QTest::mouseClick(page()->allSelectBtn(), Qt::LeftButton); });
        const QList<RQActionModel>& content = page()->content();
        check(std::all_of(content.cbegin(), content.cend(),
                          [](const RQActionModel& m) { return m.selected; }) &&
              cell(1)->selectStateImageName() == QStringLiteral("action_select"));
        settle();
        QTest::mouseClick(page()->reverseSelectBtn(), Qt::LeftButton);
        settle();
    }

    Figures mark() const { return figuresOf(m_mark); }
    Figures selectAll() const { return figuresOf(m_selectAll); }
    // Every click showed its marks, and the first row's mark was painted after each.
    bool right() const { return m_ok && m_wrong == 0 && m_unpainted == 0; }
    void reportWrong() const
    {
        if (m_wrong)
            std::fprintf(stderr, "%d actions: %d clicks did not show their marks\n", m_actions, m_wrong);
        if (m_unpainted)
            std::fprintf(stderr, "%d actions: nothing was painted after %d clicks\n", m_actions, m_unpainted);
    }

private:
    // Runs `click`, then the event loop until what it posted (the repaint among it) is
    // handled; the main thread's CPU time it took. The first row's mark, which every
    // click measured here changes, must have been painted.
    qint64 measure(const std::function<void()>& click)
    {
        PaintCount paints(cell(1)->selectStateImg());
        const qint64 cpu = threadCpuNs();
        click();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const qint64 spent = threadCpuNs() - cpu;
        m_unpainted += paints.count() == 0;
        return spent;
    }
    void check(bool shown) { m_wrong += !shown; }
    // The buttons' flash ends after 200 ms: it falls outside the next measurement.
    static void settle() { spinFor(260); }

    // Its own home: the rig's database and settings.
    TestHome m_home;
    int m_actions;
    bool m_ok = false;
    int m_wrong = 0;
    int m_unpainted = 0;
    QList<qint64> m_mark;
    QList<qint64> m_selectAll;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<RQVexoMainViewController> m_controller;
};

// The page's log lines are made as in the application, and dropped here.
void dropPageLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtInfoMsg || type == QtDebugMsg)
        return;
    std::fprintf(stderr, "%s: %s\n", context.category, qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(dropPageLog);
    TestHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PBApplication app(argc, argv);
    TestApplication::setUp();

    PageRig small(10);
    PageRig large(500);
    if (!small.ok() || !large.ok())
        return 1;
    for (int i = 0; i < kMarkClicks; ++i) {
        small.clickMark();
        large.clickMark();
    }
    for (int i = 0; i < kSelectAllClicks; ++i) {
        small.clickSelectAll();
        large.clickSelectAll();
    }

    for (const PageRig* rig : {&small, &large}) {
        std::printf("%3d actions: mark click median %7.2f ms (worst %7.2f), select all median %7.2f ms "
                    "(worst %7.2f) of main-thread CPU\n",
                    rig->actions(), rig->mark().median, rig->mark().worst, rig->selectAll().median,
                    rig->selectAll().worst);
        rig->reportWrong();
    }
    std::printf("ratio 500 / 10: mark %.2f, select all %.2f (goal: at 500 each <= 20 ms, ratio <= 2)  "
                "[%d and %d clicks, %d cores]\n",
                large.mark().median / small.mark().median,
                large.selectAll().median / small.selectAll().median, kMarkClicks, kSelectAllClicks,
                QThread::idealThreadCount());
    return small.right() && large.right() ? 0 : 1;
}
