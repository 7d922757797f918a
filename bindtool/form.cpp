#include "form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "capture.h"
#include "devices.h"
#include "key_file.h"
#include "names.h"
#include "platform.h"
#include "tool_state.h"
#include "x11.h"

namespace {

// Lengths are laid out in twips; 15 twips are one pixel.
constexpr int Px(int twips) {
  return twips / 15;
}

struct SlotPlace {
  const char* caption;
  int left, selTop, selWidth, textTop;
};

constexpr SlotPlace SlotPlaces[BindingSlotCount] = {
    {"UP", 240, 360, 855, 720},         {"Down", 1200, 360, 855, 720},
    {"Left", 2160, 360, 855, 720},      {"Right", 3120, 360, 855, 720},
    {"ButtonA", 240, 1080, 975, 1440},  {"ButtonB", 1200, 1080, 975, 1440},
    {"ButtonC", 2160, 1080, 975, 1440}, {"ButtonD", 3120, 1080, 945, 1440},
    {"UP", 240, 2160, 855, 2520},       {"Down", 1200, 2160, 855, 2520},
    {"Left", 2160, 2160, 855, 2520},    {"Right", 3120, 2160, 855, 2520},
    {"ButtonA", 240, 2880, 975, 3240},  {"ButtonB", 1200, 2880, 975, 3240},
    {"ButtonC", 2160, 2880, 975, 3240}, {"ButtonD", 3120, 2880, 930, 3240},
};

enum LineColour { Shadow, Highlight };
struct LineShape {
  LineColour colour;
  int x1, y1, x2, y2;
};

// The etched frames of the two groups: lines 0-9 player 2's, 10-19 player 1's.
constexpr LineShape Line1[20] = {
    {Shadow, 135, 3600, 4080, 3600},    {Highlight, 135, 3615, 4080, 3615},
    {Shadow, 105, 3600, 105, 1995},     {Highlight, 120, 3585, 120, 2010},
    {Shadow, 1425, 2025, 4080, 2025},   {Highlight, 1425, 2040, 4080, 2040},
    {Shadow, 120, 2010, 225, 2010},     {Highlight, 120, 2025, 225, 2025},
    {Shadow, 4080, 2025, 4080, 3600},   {Highlight, 4095, 2025, 4095, 3630},
    {Highlight, 4095, 210, 4095, 1800}, {Shadow, 4080, 225, 4080, 1800},
    {Highlight, 120, 240, 225, 240},    {Shadow, 120, 225, 225, 225},
    {Highlight, 1425, 240, 4080, 240},  {Shadow, 1425, 225, 4080, 225},
    {Shadow, 105, 1800, 105, 210},      {Highlight, 105, 1815, 4080, 1815},
    {Shadow, 120, 1800, 4095, 1800},    {Highlight, 120, 1785, 120, 225},
};

// A frame as the layout draws it: an etched line whose top edge runs through
// the middle of the caption, which sits on it; the children lie below it.
class FrameBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    constexpr int CaptionLeft = 6;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int top = metrics.height() / 2;
    const int right = width() - 2, bottom = height() - 2;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(0, top, right, bottom - top);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(1, top + 1, right, bottom - top);
    const int captionWidth = metrics.horizontalAdvance(title());
    painter.fillRect(CaptionLeft - 1, 0, captionWidth + 2, metrics.height(),
                     palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(CaptionLeft, metrics.ascent(), title());
  }
};

// A bordered label whose text is narrowed, never cut, when it is wider than
// the label: "PAD 127_↓" fits the width that "PAD 1_↓" was laid out for.
class CaptionLabel : public QLabel {
 public:
  using QLabel::QLabel;

  void SetCaption(const QString& caption) {
    QFont narrowed = QApplication::font();
    const int room = contentsRect().width() - 2;
    const int needed = QFontMetrics(narrowed).horizontalAdvance(caption);
    if (needed > room) narrowed.setStretch(std::max(50, 100 * room / needed));
    setFont(narrowed);
    setText(caption);
  }
};

class Form1Widget : public QWidget {
 public:
  Form1Widget();

  QLabel* Text_str[4] = {};  // there is no Text_str(2)
  QRadioButton* Key_sel[BindingSlotCount] = {};
  CaptionLabel* Key_text[BindingSlotCount] = {};
  QButtonGroup* Key_sel_group = nullptr;
  FrameBox* Option_Setting = nullptr;
  QSlider* Deadzone = nullptr;
  QLabel* found_pad = nullptr;
  QWidget* Picture1 = nullptr;
  QPushButton* OK_btn = nullptr;
  QPushButton* Chancel_btn = nullptr;
  QTimer* ActiveCheck_T = nullptr;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) DiSetWindowActive(Form1Handle(), true);
    if (e->type() == QEvent::WindowDeactivate) DiSetWindowActive(Form1Handle(), false);
    return QWidget::event(e);
  }
  void closeEvent(QCloseEvent* e) override {
    int16_t cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0)
      e->ignore();
    else
      e->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const LineShape& line : Line1) {
      painter.setPen(palette().color(line.colour == Shadow ? QPalette::Dark : QPalette::Light));
      painter.drawLine(Px(line.x1), Px(line.y1), Px(line.x2), Px(line.y2));
    }
  }
};

// Key events of the window become the keyboard device's state and go no
// further, so a captured key never presses a button or moves the selection.
class KeyCapture : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* target, QEvent* e) override;
};

Form1Widget* form = nullptr;
KeyCapture* keyCapture = nullptr;
// Set by the handlers that end the program: a second click that comes during
// the release's yield must not save or release again.
bool leaving = false;
bool repeatsWithoutReleases = false;

void Form1Destroyed() {
  int16_t cancel = 0;
  Form_Unload(cancel);
}

QLabel* MakeLabel(QWidget* parent, const char* text, int left, int top, int width, int height) {
  QLabel* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(Px(left), Px(top), Px(width), Px(height));
  return label;
}

Form1Widget::Form1Widget() {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8("Padwright with Veltrane(仮)"));
  // A fixed dialog border: a close box, no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(Px(7635), Px(4605));
  const QString icon = QCoreApplication::applicationDirPath() + "/padwright.bmp";
  if (QFile::exists(icon)) setWindowIcon(QIcon(icon));

  Text_str[0] = MakeLabel(this, "1Pコントローラ", 255, 150, 1095, 180);
  Text_str[1] = MakeLabel(this, "2Pコントローラ", 270, 1950, 1095, 180);

  Key_sel_group = new QButtonGroup(this);
  for (int i = 0; i < BindingSlotCount; ++i) {
    const SlotPlace& place = SlotPlaces[i];
    Key_sel[i] = new QRadioButton(place.caption, this);
    Key_sel[i]->setObjectName(QString("Key_sel_%1").arg(i));
    Key_sel[i]->setGeometry(Px(place.left), Px(place.selTop), Px(place.selWidth), Px(375));
    // A narrow gap after the circle so that "ButtonA" fits its 65 pixels.
    Key_sel[i]->setStyleSheet("QRadioButton { spacing: 2px; }");
    Key_sel_group->addButton(Key_sel[i], i);
    Key_text[i] = new CaptionLabel(this);
    Key_text[i]->setGeometry(Px(place.left), Px(place.textTop), Px(855), Px(255));
    Key_text[i]->setObjectName(QString("Key_text_%1").arg(i));
    Key_text[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
    Key_text[i]->setAlignment(Qt::AlignCenter);
  }
  Key_sel[0]->setChecked(true);
  for (int i = 0; i < BindingSlotCount; ++i) {
    QObject::connect(Key_sel[i], &QRadioButton::toggled, [i](bool checked) {
      if (checked) Key_sel_Click(static_cast<int16_t>(i));
    });
  }

  Option_Setting = new FrameBox(QString::fromUtf8("オプション"), this);
  Option_Setting->setObjectName("Option_Setting");
  Option_Setting->setGeometry(Px(4320), Px(120), Px(3135), Px(1515));
  Text_str[3] = MakeLabel(Option_Setting, "感度調整：", 120, 240, 810, 180);
  Deadzone = new QSlider(Qt::Horizontal, Option_Setting);
  Deadzone->setObjectName("Deadzone");
  Deadzone->setGeometry(Px(960), Px(225), Px(1920), Px(300));
  Deadzone->setRange(0, 100);
  Deadzone->setValue(70);
  Deadzone->setTickPosition(QSlider::TicksBelow);
  Deadzone->setTickInterval(10);
  Deadzone->setSingleStep(1);
  Deadzone->setPageStep(5);
  Deadzone->setToolTip(QString::fromUtf8("反応が良すぎる場合、値を高くしてください"));
  QObject::connect(Deadzone, &QSlider::valueChanged, [](int) { Deadzone_Change(); });

  found_pad = MakeLabel(this, "", 75, 3720, 4035, 825);
  found_pad->setObjectName("found_pad");
  found_pad->setFrameStyle(QFrame::Box | QFrame::Plain);
  found_pad->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  found_pad->setWordWrap(true);
  found_pad->setAutoFillBackground(true);
  QPalette padPalette = found_pad->palette();
  padPalette.setColor(QPalette::Window, QColor(192, 192, 255));
  found_pad->setPalette(padPalette);

  Picture1 = new QWidget(this);
  Picture1->setGeometry(Px(4680), Px(4200), Px(255), Px(255));

  OK_btn = new QPushButton(QString::fromUtf8("決定"), this);
  OK_btn->setObjectName("OK_btn");
  OK_btn->setGeometry(Px(5115), Px(4125), Px(1095), Px(375));
  QObject::connect(OK_btn, &QPushButton::clicked, [] { OK_btn_Click(); });
  Chancel_btn = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Chancel_btn->setObjectName("Chancel_btn");
  Chancel_btn->setGeometry(Px(6435), Px(4125), Px(1095), Px(375));
  QObject::connect(Chancel_btn, &QPushButton::clicked, [] { Chancel_btn_Click(); });

  ActiveCheck_T = new QTimer(this);
  ActiveCheck_T->setObjectName("ActiveCheck_T");
  ActiveCheck_T->setInterval(200);
  QObject::connect(ActiveCheck_T, &QTimer::timeout, [] { ActiveCheck_T_Timer(); });
}

bool KeyCapture::eventFilter(QObject* target, QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  QWidget* widget = qobject_cast<QWidget*>(target);
  if (!form || !widget || widget->window() != form) return false;
  const QKeyEvent* key = static_cast<const QKeyEvent*>(e);
  const bool down = e->type() == QEvent::KeyPress;
  // A held key repeats. The toolkit flags a repeat only when it already has
  // the press that follows the release, so the X server is asked to send
  // repeats as presses alone; where it cannot, a release of a key that the
  // server still sees held is a repeat's.
  const bool repeat =
      key->isAutoRepeat() || (!down && !repeatsWithoutReleases && XKeyHeld(key->nativeScanCode()));
  if (!repeat) DiSetKey(Form1Handle(), DiScanCodeFromXKeycode(key->nativeScanCode()), down);
  return true;
}

void EnsureForm1() {
  if (form) return;
  // The toolkit's default font: a proportional Japanese gothic, at the size
  // at which the captions fit the layout's twips.
  QFont font("IPAPGothic");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  QApplication::setFont(font);
  form = new Form1Widget;
  leaving = false;
  repeatsWithoutReleases = AskForRepeatsWithoutReleases();
  // A window destroyed by another client ends the tool as its close box does.
  WatchWindowDestroyed(form, Form1Destroyed);
  keyCapture = new KeyCapture;
  QCoreApplication::instance()->installEventFilter(keyCapture);
  DiSetWindowActive(Form1Handle(), false);
}

}  // namespace

QWidget* Form1Window() {
  EnsureForm1();
  return form;
}

DiWindow Form1Handle() {
  EnsureForm1();
  return reinterpret_cast<DiWindow>(form);
}

bool Form1Exists() {
  return form != nullptr;
}

void ShowForm1() {
  EnsureForm1();
  form->show();
  // Centred with its frame, which is known once the window is shown.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = form->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
  }
  if (form->isActiveWindow()) DiSetWindowActive(Form1Handle(), true);
}

void StopForm1() {
  if (!form) return;
  form->ActiveCheck_T->stop();
  form->hide();
}

void DestroyForm1() {
  if (!form) return;
  DiSetWindowActive(Form1Handle(), false);
  delete keyCapture;
  keyCapture = nullptr;
  delete form;
  form = nullptr;
}

void SetKeyText(int slot, const std::string& text) {
  Form1Window();
  form->Key_text[slot]->SetCaption(QString::fromStdString(text));
}

void SelectKeySel(int slot) {
  Form1Window();
  form->Key_sel[slot]->setChecked(true);
}

void EnableActiveCheckTimer() {
  Form1Window();
  if (!form->ActiveCheck_T->isActive()) form->ActiveCheck_T->start();
}

void SetFoundPadText(const std::string& text) {
  Form1Window();
  form->found_pad->setText(QString::fromStdString(text));
}

void ShowFoundPads() {
  const int n = PadCount();
  if (n == 0) {
    SetFoundPadText("ジョイスティックが検出されませんでした");
    return;
  }
  std::string text = "Found Joystick: " + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + ":" + PadListName(i) + "\r\n";
  SetFoundPadText(text);
}

void ShowKeys() {
  int zeros = 0;
  for (KeyBinding k : Key_data)
    if (k == 0) ++zeros;
  if (zeros == BindingSlotCount) SetDefaultKeys();
  for (int i = 0; i < BindingSlotCount; ++i) {
    const uint16_t value = static_cast<uint16_t>(Key_data[i]);
    const int code = value & 0xFF;
    const int device = value >> 8;
    if (code == 255 || device == 255) continue;
    SetKeyText(i, BindingCaption(device, code));
  }
}

void Key_sel_Click(int16_t index) {
  Sel_slot = index;
}

void Deadzone_Change() {
  const int16_t percent = static_cast<int16_t>(form->Deadzone->value());
  for (int p = 1; p <= PadCount(); ++p) SetDeadZone(static_cast<int16_t>(p), percent);
}

void OK_btn_Click() {
  if (leaving) return;
  leaving = true;
  form->ActiveCheck_T->stop();  // no restart of capture while leaving
  Run_flag = false;
  SaveKeys();
  if (ProgramEnded()) return;  // the save failed and ended the program
  ReleaseDX();
  EndProgram(0);
}

void Chancel_btn_Click() {
  if (leaving) return;
  leaving = true;
  if (form) form->ActiveCheck_T->stop();  // no restart of capture while leaving
  Run_flag = false;
  ReleaseDX();
  EndProgram(0);
}

void Form_Unload(int16_t& cancel) {
  (void)cancel;
  Chancel_btn_Click();
}
