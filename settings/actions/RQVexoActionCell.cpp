#include "settings/actions/RQVexoActionCell.h"

#include "ui_RQVexoActionCell.h"

#include "platform/foundation/NamedImage.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/actions/RQActionModel.h"
#include "ui/controls/RQFont.h"

#include <QUrl>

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
    const char* key = type == 0   ? "foundation_app_actionSetting_actionSettingUrlType"
                      : type == 1 ? "foundation_app_actionSetting_actionSettingAppType"
                                  : "foundation_app_actionSetting_actionSettingFileType";
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

QString RQVexoActionCell::removingPercentEncoding(const QString& text)
{
    return text.contains(u'%') ? QUrl::fromPercentEncoding(text.toUtf8()) : text;
}

void RQVexoActionCell::setAction(const RQActionModel& action)
{
    m_imageName = action.selected ? QStringLiteral("action_select") : QStringLiteral("action_nor");
    ui->selectStateImg->setPixmap(NamedImage::pixmap(m_imageName, ui->selectStateImg->size() * 2));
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

QAbstractScrollArea* RQVexoActionCell::actionScrTextView() const
{
    return ui->actionTextView;
}
