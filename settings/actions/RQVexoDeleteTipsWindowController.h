#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class RQVexoDeleteTipsWindowController;
}

class RQCustomButton;

// The small window through which the actions page asks to confirm a deletion (one text,
// OK and cancel) or says why an action was not added (a notice: one text and OK). OK
// only calls the confirmation callback (which decides what happens and closes the
// window); cancel only closes. It takes the focus when shown: Return presses the
// focused button (OK when none is), Escape cancels. The window deletes itself when it
// is closed.
class RQVexoDeleteTipsWindowController : public QWidget
{
    Q_OBJECT
public:
    using DeleteSureBlock = std::function<void(RQCustomButton*)>;

    explicit RQVexoDeleteTipsWindowController(QWidget* parent = nullptr);
    ~RQVexoDeleteTipsWindowController() override;

    // A prompt that asks to confirm (OK and cancel, the title of a deletion), or a
    // notice (OK alone, the application's title). A prompt until told otherwise.
    void setAsksToConfirm(bool asks);
    bool asksToConfirm() const { return m_asksToConfirm; }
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
    bool m_asksToConfirm = true;
};
