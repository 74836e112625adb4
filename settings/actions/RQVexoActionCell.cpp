/*
 * Shows one action as a list row: its name, a localized caption for its type, its target text with
 * percent escapes removed, and a mark image. setAction() fills the widgets from the designer form
 * and passes the action's selection to setMarked(). showMarkInView() then draws the mark only when
 * it differs from the one drawn last and the row lies inside its parent. Move and resize events
 * call it again, so a row moved into view gets its image late.
 */
#include "settings/actions/RQVexoActionCell.h"

#include "ui_RQVexoActionCell.h"

#include "platform/foundation/NamedImage.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/actions/RQActionModel.h"
#include "ui/controls/RQFont.h"

#include <QPixmapCache>
#include <QUrl>

namespace {

// Every row shows one of two mark images: each is drawn once, not once a row.
QPixmap markImage(const QString& name, const QSize& size)
{
    // The key holds both the image name and the pixel size, so each pair is drawn once and drawn
    // again only after the cache evicts it.
    const QString key =
        QStringLiteral("vexo.actionMark/%1/%2x%3").arg(name).arg(size.width()).arg(size.height());
    QPixmap image;
    if (!QPixmapCache::find(key, &image)) {
        image = NamedImage::pixmap(name, size);
        QPixmapCache::insert(key, image);
    }
    return image;
}

} // namespace

RQVexoActionCell::RQVexoActionCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoActionCell>())
{
    ui->setupUi(this);
    // The target is for reading: clicks and the wheel go on to the list.
    ui->actionTextView->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->actionTextView->setContextMenuPolicy(Qt::NoContextMenu);
    drawCell();
}

RQVexoActionCell::~RQVexoActionCell() = default;

// Runs in the constructor and again after setAction() replaces the text, so the font, alignment
// and transparent style hold after each new action.
void RQVexoActionCell::drawCell()
{
    QPlainTextEdit* text = ui->actionTextView;
    text->setFont(RQFont::systemFontOfSize(14));
    QTextOption option = text->document()->defaultTextOption();
    option.setAlignment(Qt::AlignLeft);
    text->document()->setDefaultTextOption(option);
    text->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { color: white; background: transparent; border: none; border-radius: 5px; }"));
    text->viewport()->setAutoFillBackground(false);
}

QString RQVexoActionCell::typeCaption(qint64 type)
{
    // Type 0 gives the web-address caption and 1 the application one; 2 and any other value give
    // the file caption.
    const char* key = type == 0   ? "foundation_app_actionSetting_actionSettingUrlType"
                      : type == 1 ? "foundation_app_actionSetting_actionSettingAppType"
                                  : "foundation_app_actionSetting_actionSettingFileType";
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

QString RQVexoActionCell::removingPercentEncoding(const QString& text)
{
    // "a%20b" shows as "a b"; text without "%" is returned as it stands.
    return text.contains(u'%') ? QUrl::fromPercentEncoding(text.toUtf8()) : text;
}

void RQVexoActionCell::setMarked(bool marked)
{
    m_marked = marked;
    showMarkInView();
}

QString RQVexoActionCell::selectStateImageName() const
{
    // Before the first setMarked() there is no image name.
    if (!m_marked)
        return QString();
    return *m_marked ? QStringLiteral("action_select") : QStringLiteral("action_nor");
}

void RQVexoActionCell::showMarkInView()
{
    // An unset mark, or one already drawn, returns at once, so repeated move and resize events do
    // not redraw.
    if (!m_marked || m_marked == m_drawnMark)
        return;
    // The list moves its rows as it scrolls: one out of its view is drawn once it is moved in.
    const QWidget* view = parentWidget();
    // Without a parent the mark is drawn at once.
    if (view && !geometry().intersects(view->rect()))
        return;
    // Recorded before drawing, so the next call with the same mark returns early.
    m_drawnMark = m_marked;
    // The image is drawn at twice the label's size.
    ui->selectStateImg->setPixmap(markImage(selectStateImageName(), ui->selectStateImg->size() * 2));
}

void RQVexoActionCell::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    showMarkInView();
}

void RQVexoActionCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showMarkInView();
}

void RQVexoActionCell::setAction(const RQActionModel& action)
{
    // Set first; the mark is drawn only once the row is inside its parent.
    setMarked(action.selected);
    ui->actionNameTF->setText(action.name);
    ui->actionType->setText(typeCaption(action.type));
    ui->actionTextView->setPlainText(removingPercentEncoding(action.url));
    drawCell();
}

QLabel* RQVexoActionCell::selectStateImg() const
{
    return ui->selectStateImg;
}

QLabel* RQVexoActionCell::actionNameTF() const
{
    return ui->actionNameTF;
}

QLabel* RQVexoActionCell::actionType() const
{
    return ui->actionType;
}

QLabel* RQVexoActionCell::actionStringTF() const
{
    return ui->actionStringTF;
}

QPlainTextEdit* RQVexoActionCell::actionTextView() const
{
    return ui->actionTextView;
}

// The same widget as actionTextView(), typed as a scroll area.
QAbstractScrollArea* RQVexoActionCell::actionScrTextView() const
{
    return ui->actionTextView;
}
