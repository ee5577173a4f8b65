#pragma once
// The picture control: a picture (not owned) shown at a scale or fitted into the control, scrolled
// by scroll bars or moved by an origin, with the mouse events in display coordinates of the scaled
// picture (display = pixel x scale). Overlays are painted on top from state by a callback.

#include <QAbstractScrollArea>

#include <functional>

class TmcmImage;
class TImagePyramid;

class TmcmImageCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TmcmImageCtrl(QWidget* parent = nullptr);

    // The picture and its reduced copies; both stay the caller's and must outlive their use here.
    void SetPicture(const TmcmImage* picture, const TImagePyramid* pyramid = nullptr);
    const TmcmImage* Picture() const { return picture_; }

    double Scale() const;  // the fitted scale while ScaleToFit is on
    void SetScale(double scale);
    bool ScaleToFit() const { return fit_; }
    void SetScaleToFit(bool fit);
    // Shift of the picture inside the control (pan of the overview pictures).
    QPoint Origin() const { return origin_; }
    void SetOrigin(QPoint origin);

    // Width and height of the scaled picture.
    QSize ContentSize() const;
    QSize ClientSize() const { return viewport()->size(); }
    QPoint ScrollPosition() const;
    void SetScrollPosition(QPoint position);
    QPoint ScrollRange() const;

    // Display position of a viewport position and back.
    QPoint ToDisplay(QPoint viewportPos) const;
    QPoint ToViewport(QPoint display) const;

    // Painted after the picture, the painter's origin at the display origin.
    std::function<void(QPainter&)> OverlayPainter;

    void Invalidate() { viewport()->update(); }

signals:
    void MousePressed(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint display);
    void MouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint display);
    void MouseReleased(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                       QPoint display);
    void MouseDoubleClicked(QPoint display);
    // Without a receiver the wheel goes on to what holds the control.
    void WheelTurned(int delta, Qt::KeyboardModifiers modifiers, QPoint display);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateRanges();

    const TmcmImage* picture_ = nullptr;
    const TImagePyramid* pyramid_ = nullptr;
    double scale_ = 1.0;
    bool fit_ = false;
    QPoint origin_;
};
