#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class RQVexoDeleteTipsWindowController;
}

class RQCustomButton;

// The small floating window through which the actions page asks to confirm a deletion
// or says why an action was not added: one text, OK and cancel. OK only calls the
// confirmation callback (which decides what happens and closes the window); cancel
// only closes. The window deletes itself when it is closed.
class RQVexoDeleteTipsWindowController : public QWidget
{
    Q_OBJECT
public:
    using DeleteSureBlock = std::function<void(RQCustomButton*)>;

    explicit RQVexoDeleteTipsWindowController(QWidget* parent = nullptr);
    ~RQVexoDeleteTipsWindowController() override;

    void reloadWithText(const QString& text);
    QString text() const;
    void setDeleteSureBlock(DeleteSureBlock block) { m_deleteSureBlock = std::move(block); }
    bool hasDeleteSureBlock() const { return bool(m_deleteSureBlock); }

    // Moves the window's lower-left corner (y up) to `origin`.
    void setFrameOrigin(const QPoint& origin);
    QPoint frameOrigin() const;

    RQCustomButton* sureBtn() const;
    RQCustomButton* cancelBtn() const;

public Q_SLOTS:
    void sureBtnClick();
    void cancelBtnClick();

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoDeleteTipsWindowController> ui;
    DeleteSureBlock m_deleteSureBlock;
    // The height of the layout file; a longer text makes the window taller.
    int m_layoutHeight = 0;
};
