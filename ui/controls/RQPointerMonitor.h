#pragma once

#include <QObject>

#include <functional>

// An application-wide watch of the pointer entering and leaving the views that track
// it (views with the property "vexoTracksPointer"), in every window of the application.
// Leaving a view while the pointer stays inside that view's window (onto its parent or
// onto another view of it) is not leaving: only a Leave that ends outside the window
// is reported. Events go on to their receivers unchanged.
class RQPointerMonitor : public QObject
{
    Q_OBJECT
public:
    RQPointerMonitor(std::function<void()> entered, std::function<void()> exited, QObject* parent = nullptr);
    ~RQPointerMonitor() override;

    // Stops watching; no handler runs afterwards.
    void remove();
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_entered;
    std::function<void()> m_exited;
    bool m_installed = false;
};
