#pragma once

#include "ui/windows/RQVexoTimedWindowController.h"

#include <QFont>

#include <functional>
#include <map>
#include <memory>

namespace Ui {
class RQVexoAssistantWindowController;
}
class QLabel;
class QTableWidget;

// The assistant conversation: the user's request on the right and the answer on the
// left, each row as high as its text is shown.
class RQVexoAssistantWindowController : public RQVexoTimedWindowController
{
    Q_OBJECT
public:
    // The width the rows' texts wrap at.
    static constexpr int kTextWidth = 290;

    explicit RQVexoAssistantWindowController(QWidget* parent = nullptr);
    ~RQVexoAssistantWindowController() override;

    // Stores both texts, shows them and starts the close timer.
    void setDataWithVoiceText(const QString& voiceText, const QString& resultText);

    // The table's data source and delegate.
    int numberOfRowsInTableView() const;
    QWidget* viewForRow(int row);
    double heightOfRow(int row) const;
    // The height `text` takes laid out as the rows show it, `width` wide (no limit on
    // the height when it is 0), plus 3; an empty text measures 0.
    static double sizeForWidth(float width, float height, const QString& text);
    // The font the rows show their texts in.
    static QFont rowFont();

    QString voiceTextString() const { return m_voiceTextString; }
    QString resultTextString() const { return m_resultTextString; }
    QLabel* assistantTitleTF() const;
    QTableWidget* assistantTableView() const;

private:
    void windowDidLoad();
    void registerCell(const QString& identifier, std::function<QWidget*()> make);
    QWidget* makeViewWithIdentifier(const QString& identifier) const;
    void reloadData();

    std::unique_ptr<Ui::RQVexoAssistantWindowController> ui;
    QString m_voiceTextString;
    QString m_resultTextString;
    std::map<QString, std::function<QWidget*()>> m_cells;
};
