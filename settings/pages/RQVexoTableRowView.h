#pragma once

#include <QWidget>

// The row of the interface-language popover that holds a cell: light grey behind the
// current interface language, white behind the others.
class RQVexoTableRowView : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoTableRowView(QWidget* cell, QWidget* parent = nullptr);

    bool isSel() const { return m_isSel; }
    void setIsSel(bool isSel);
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSel = false;
};
