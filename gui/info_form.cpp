#include "gui/info_form.h"

#include <QDir>
#include <QMessageBox>
#include <QResizeEvent>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "platform/file_output.h"
#include "platform/path_text.h"
#include "ui_info_form.h"

namespace brevan::gui {

TnyxInfoForm::TnyxInfoForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TnyxInfoForm>()) {
  ui_->setupUi(this);
  QFont memoFont(QStringLiteral("Courier New"));
  memoFont.setStyleHint(QFont::Monospace);
  memoFont.setPixelSize(19);
  ui_->nyxMemoLog->setFont(memoFont);
  PlaceEditLabels();
  SetUpChart();
  reportError_ = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
  connect(ui_->nyxBtnSaveLog, &QPushButton::clicked, this, &TnyxInfoForm::nyxBtnSaveLogClick);
  FormCreate();
}

TnyxInfoForm::~TnyxInfoForm() = default;

// Each edit has its label on the left, 5 pixels apart, as wide as its text in the font this
// machine really draws it with (the designed one is seldom installed). Where the widest label
// would not fit between the window's left margin and the edits, the edits move right, all
// three together so that they stay one column.
void TnyxInfoForm::PlaceEditLabels() {
  constexpr int kLabelSpacing = 5;
  const std::pair<QLabel*, QLineEdit*> pairs[] = {{ui_->LabeledEditMinLabel, ui_->LabeledEditMin},
                                                  {ui_->LabeledEditMaxLabel, ui_->LabeledEditMax},
                                                  {ui_->LabeledEditAvgLabel, ui_->LabeledEditAvg}};
  int widest = 0;
  for (auto [label, edit] : pairs) {
    label->setBuddy(edit);
    label->adjustSize();
    widest = std::max(widest, label->width());
  }
  const int leftMargin = ui_->nyxMemoLog->x();
  const int editLeft = std::max(pairs[0].second->x(), leftMargin + widest + kLabelSpacing);
  for (auto [label, edit] : pairs) {
    edit->move(editLeft, edit->y());
    label->move(editLeft - kLabelSpacing - label->width(),
                edit->y() + (edit->height() - label->height()) / 2);
  }
}

// One point per block: x the block address, y its erase count.
void TnyxInfoForm::SetUpChart() {
  auto* chart = new QChart();
  chart->legend()->hide();
  chart->setTitle(QString());
  chart->setBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundVisible(false);
  series1_ = new QScatterSeries();
  series1_->setName(QStringLiteral("Series1"));
  series1_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
  series1_->setMarkerSize(2);
  series1_->setColor(QColor(Qt::cyan));
  series1_->setBorderColor(QColor(Qt::green));
  series1_->setPointLabelsVisible(false);
  chart->addSeries(series1_);
  auto* bottom = new QValueAxis();
  bottom->setTitleText(QStringLiteral("Block Address"));
  auto* left = new QValueAxis();
  left->setTitleText(QStringLiteral("Erase Count"));
  QPen thinDashed(Qt::black, 1, Qt::DashLine);
  left->setLinePen(thinDashed);
  chart->addAxis(bottom, Qt::AlignBottom);
  chart->addAxis(left, Qt::AlignLeft);
  series1_->attachAxis(bottom);
  series1_->attachAxis(left);
  // The view lets go of the chart it was made with instead of deleting it.
  std::unique_ptr<QChart> madeWith(ui_->Chart1->chart());
  ui_->Chart1->setChart(chart);
  ui_->Chart1->setVisible(false);
}

void TnyxInfoForm::FormCreate() {
  ui_->nyxMemoLog->clear();
}

void TnyxInfoForm::ShowWindow() {
  showMaximized();
  raise();
}

std::string TnyxInfoForm::LogFilePath() const {
  return platform::JoinPath(platform::JoinPath(filesFolder_, "Log"), "SMART.txt");
}

void TnyxInfoForm::nyxBtnSaveLogClick() {
  std::string text;
  // An empty memo has no lines at all, not one empty line.
  if (!ui_->nyxMemoLog->toPlainText().isEmpty()) {
    for (const QString& line : ui_->nyxMemoLog->toPlainText().split(QLatin1Char('\n'))) {
      text += line.toStdString() + "\r\n";
    }
  }
  const std::string path = LogFilePath();
  // The same writer as the console's dumps: a link or another user's file under the name is
  // refused, never followed or overwritten.
  const bool folderMade = QDir().mkpath(QString::fromStdString(platform::FolderOf(path)));
  if (!folderMade ||
      platform::WriteFileNoFollow(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                  text.size()) != platform::FileWrite::kDone) {
    reportError_(QStringLiteral("Cannot create file \"%1\".").arg(QString::fromStdString(path)));
  }
}

void TnyxInfoForm::FormCanResize(int widthBeforeChange) {
  const int width = widthBeforeChange - kResizeMargin;
  ui_->nyxMemoLog->resize(width, ui_->nyxMemoLog->height());
  ui_->Chart1->resize(width, ui_->Chart1->height());
}

void TnyxInfoForm::resizeEvent(QResizeEvent* event) {
  if (event->oldSize().isValid()) FormCanResize(event->oldSize().width());
  QWidget::resizeEvent(event);
}

}  // namespace brevan::gui
