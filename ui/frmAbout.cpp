#include "frmAbout.h"

#include "controls.h"
#include "look.h"
#include "windowsystem.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

#include <array>

namespace {

// ---- The box and its controls, in twips ---------------------------------------

constexpr Twips ClientArea{0, 0, 4245, 2640};
constexpr QRgb Background = 0x804040;
constexpr QRgb White = 0xFFFFFF;

enum class Kind { Label, Line, Button };
enum class Face { Window, Title, Written, Credit };

struct Control {
    const char* name;
    Kind kind;
    QLabel* frmAbout::*label;  // where a label goes; the line and the button have their own
    Twips place;
    const char16_t* text;
    Face face;
    QRgb colour;
    Qt::Alignment alignment;
};

constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignTop;

// Back to front: each control lies in front of those above it, so Label3
// covers the foot of Label2 and OK lies in front of everything.
constexpr std::array<Control, 9> Controls{{
    {"Label2", Kind::Label, &frmAbout::Label2, {0, 0, 4230, 435}, u"Velmora", Face::Title, White, Centred},
    {"Label3", Kind::Label, &frmAbout::Label3, {0, 375, 4230, 390}, u"Civilizations", Face::Title, White,
     Centred},
    // A 2-pixel rule from x 240 to x 4005.
    {"Line1", Kind::Line, nullptr, {240, 855, 3765, 30}, nullptr, Face::Window, 0xFFC080, {}},
    {"Label4", Kind::Label, &frmAbout::Label4, {225, 960, 1350, 225}, u"Written by:", Face::Written,
     0x008080, Left},
    {"Label5", Kind::Label, &frmAbout::Label5, {465, 1215, 2955, 225}, u"Oren Valdaine (Ashcrow)",
     Face::Credit, White, Left},
    {"Label6", Kind::Label, &frmAbout::Label6, {465, 1470, 1515, 225}, u"ov@example.org", Face::Credit,
     White, Left},
    {"Label7", Kind::Label, &frmAbout::Label7, {465, 1740, 2955, 225}, u"https://example.org/velmora",
     Face::Credit, White, Left},
    {"Label1", Kind::Label, &frmAbout::Label1, {150, 2280, 885, 225}, u"Version 1.0", Face::Window, White,
     Left},
    {"Command1", Kind::Button, nullptr, {2835, 2175, 1320, 375}, u"&OK", Face::Window, 0, {}},
}};

QFont fontFor(Face face)
{
    QFont font = look::windowFont();
    switch (face) {
    case Face::Title: font = look::arialFont(18); break;
    case Face::Written: font = look::sansFont(9.75, true); break;
    case Face::Credit: font = look::sansFont(9.75, false); break;
    case Face::Window: break;
    }
    // One size for all labels of a face, at which each of them fits.
    QList<look::FixedText> texts;
    for (const Control& c : Controls) {
        if (c.kind == Kind::Label && c.face == face)
            texts.append({QString::fromUtf16(c.text), toPixels(c.place).size()});
    }
    return look::fitted(font, texts);
}

// ---- Assistive tools: the box says it is modal while it is -----------------------------

class BoxInterface : public QAccessibleWidget {
public:
    explicit BoxInterface(QDialog* box) : QAccessibleWidget(box, QAccessible::Dialog) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

QAccessibleInterface* boxInterface(const QString&, QObject* object)
{
    return object && object->metaObject() == &frmAbout::staticMetaObject
        ? new BoxInterface(static_cast<QDialog*>(object))
        : nullptr;
}

void installBoxInterface()
{
    QAccessible::installFactory(boxInterface);
}
Q_COREAPP_STARTUP_FUNCTION(installBoxInterface)

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    // No title bar on any platform, so nothing offers to move, resize or
    // minimize the box; whatever a window manager offers still is undone.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    windowsystem::refuseStates(this, Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    setAccessibleName(QStringLiteral("About Velmora Civs"));
    setFixedSize(toPixels(ClientArea).size());
    setFont(look::windowFont());
    setColour(this, QPalette::Window, QColor::fromRgb(Background));
    setAutoFillBackground(true);

    for (const Control& c : Controls) {
        QWidget* control = nullptr;
        switch (c.kind) {
        case Kind::Label: {
            auto* label = new QLabel(QString::fromUtf16(c.text), this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(c.alignment);
            label->setFont(fontFor(c.face));
            setColour(label, QPalette::WindowText, QColor::fromRgb(c.colour));
            this->*c.label = label;
            control = label;
            break;
        }
        case Kind::Line:
            Line1 = new QWidget(this);
            Line1->setAutoFillBackground(true);
            setColour(Line1, QPalette::Window, QColor::fromRgb(c.colour));
            control = Line1;
            break;
        case Kind::Button:
            Command1 = new ui::CommandButton(QString::fromUtf16(c.text), this);
            Command1->setDefault(true);
            control = Command1;
            break;
        }
        control->setObjectName(QLatin1StringView(c.name));
        control->setGeometry(toPixels(c.place));
    }

    connect(Command1, &QAbstractButton::clicked, this, &frmAbout::Command1_Click);
}

void frmAbout::reject()
{
    Command1->click();
}

void frmAbout::showEvent(QShowEvent* event)
{
    if (QApplication::activeWindow() != this)
        m_returnTo = QApplication::activeWindow();
    windowsystem::markAsBox(this);
    windowsystem::centreOnScreen(this);
    Command1->setFocus(Qt::ActiveWindowFocusReason);
    QDialog::showEvent(event);
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    // Ignored, as Qt would otherwise destroy the window; the next showing
    // shows this same one.
    event->ignore();
    if (isVisible())
        reject();
}

void frmAbout::Command1_Click()
{
    hide();
    // Hand the keyboard back, as a window manager would; without one nobody does.
    if (m_returnTo && m_returnTo->isVisible())
        m_returnTo->activateWindow();
}
