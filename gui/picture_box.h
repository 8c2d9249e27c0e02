// A picture control: shows an SVG drawing, or nothing at all (a click area over a larger
// picture), and reports clicks. Made focusable, it is a button for the keyboard too: Space,
// Return or Enter click it, and a frame shows where the focus is. Drawn from the vector source at
// paint time, so it stays crisp at any display scale.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QSvgRenderer;

namespace brevan::gui {

class PictureBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString source READ source WRITE setSource)

 public:
  explicit PictureBox(QWidget* parent = nullptr);
  ~PictureBox() override;

  QString source() const { return source_; }
  // Loads the drawing and sizes the control to it (the drawing's own size, in logical pixels).
  // An empty text leaves the control without a picture. False when the drawing cannot be read.
  bool setSource(const QString& source);
  bool hasPicture() const;
  // The drawing's own size; empty without a picture.
  QSize pictureSize() const;
  QSize sizeHint() const override;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString source_;
  std::unique_ptr<QSvgRenderer> renderer_;
  bool pressed_ = false;
};

}  // namespace brevan::gui
