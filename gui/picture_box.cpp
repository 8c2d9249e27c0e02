/*
 * Keeps the SVG source and, when it loads, a renderer that sizes the control and draws the picture
 * at paint time; with no renderer only the focus frame is drawn. Clicks come from the keyboard in
 * keyPressEvent, or from a left press and release pair tracked through pressed_.
 */
#include "gui/picture_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

namespace brevan::gui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

PictureBox::~PictureBox() = default;

bool PictureBox::setSource(const QString& source) {
  source_ = source;
  // The old renderer is dropped first, so an empty or unreadable source leaves the control with no
  // picture rather than the previous one.
  renderer_.reset();
  if (source.isEmpty()) {
    update();
    return true;
  }
  auto renderer = std::make_unique<QSvgRenderer>(source);
  if (!renderer->isValid()) {
    update();
    return false;
  }
  renderer_ = std::move(renderer);
  resize(renderer_->defaultSize());
  update();
  return true;
}

bool PictureBox::hasPicture() const {
  return renderer_ != nullptr;
}

QSize PictureBox::pictureSize() const {
  return renderer_ ? renderer_->defaultSize() : QSize();
}

QSize PictureBox::sizeHint() const {
  return renderer_ ? renderer_->defaultSize() : QWidget::sizeHint();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (renderer_) {
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(renderer_->defaultSize())));
  }
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // The inset keeps the 2-pixel dashed pen inside the widget's edges.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Keypad Enter carries KeypadModifier, so it counts the same as no modifier. Any other
      // modifier passes the key on to QWidget.
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        emit clicked();
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  // A press with any other button clears pressed_, so a later left release does not count as a
  // click.
  pressed_ = event->button() == Qt::LeftButton;
}

// A click counts when the left button is let go over the control it went down on.
void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) emit clicked();
}

}  // namespace brevan::gui
