// The real window on Win32: every control where the layout puts it, scaled by the monitor's
// pixel density, in its font, and the Tab key's way through it. The prefix's density comes
// as NXR4_EXPECT_DPI.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Application.h"
#include "NXR4_Cal_Main.h"
#include "Native.h"
#include "Screen.h"
#include "Support.h"
#include "Utf16.h"

namespace {

using namespace std::chrono_literals;

constexpr char kPGothic[] = "ＭＳ Ｐゴシック";
constexpr char kGothic[] = "ＭＳ ゴシック";

using Getter = fw::TControl* (*)(const TFormMain&);

struct Placement {
  const char* name;
  Getter control;
  Getter panel;                  // null: on the window itself
  int left, top, width, height;  // width 0: a label, sized to its text
  const char* font;
  int fontHeight;
  bool bold;
};

#define CONTROL(name) #name, [](const TFormMain& f) -> fw::TControl* { return f.name; }
#define PANEL(name) [](const TFormMain& f) -> fw::TControl* { return f.name; }

const Placement kLayout[] = {
    {CONTROL(QuitBtn), nullptr, 380, 304, 75, 25, kPGothic, 12, false},
    {CONTROL(CheckBtn), nullptr, 380, 272, 75, 25, kPGothic, 12, false},
    {CONTROL(ComboBox1), nullptr, 380, 244, 73, 20, kPGothic, 12, false},
    {CONTROL(Panel1), nullptr, 24, 56, 241, 177, kPGothic, 12, false},
    {CONTROL(Label7), PANEL(Panel1), 24, 28, 0, 0, kGothic, 16, false},
    {CONTROL(Edit2), PANEL(Panel1), 136, 24, 73, 24, kGothic, 16, true},
    {CONTROL(Label8), PANEL(Panel1), 24, 62, 0, 0, kGothic, 16, false},
    {CONTROL(ComboBox3), PANEL(Panel1), 136, 60, 81, 21, kPGothic, 13, true},
    {CONTROL(Label9), PANEL(Panel1), 24, 94, 0, 0, kGothic, 16, false},
    {CONTROL(ComboBox4), PANEL(Panel1), 136, 92, 81, 21, kPGothic, 13, true},
    {CONTROL(Button1), PANEL(Panel1), 32, 136, 75, 25, kPGothic, 12, false},
    {CONTROL(Button2), PANEL(Panel1), 136, 136, 75, 25, kPGothic, 12, false},
    {CONTROL(Panel2), nullptr, 272, 56, 185, 73, kPGothic, 12, false},
    {CONTROL(Cal_Zero_Btn), PANEL(Panel2), 48, 24, 89, 25, kPGothic, 12, false},
    {CONTROL(Panel3), nullptr, 272, 136, 185, 97, kPGothic, 12, false},
    {CONTROL(Label1), PANEL(Panel3), 16, 21, 0, 0, kPGothic, 16, false},
    {CONTROL(Edit1), PANEL(Panel3), 88, 17, 81, 24, kGothic, 16, true},
    {CONTROL(CalBtn), PANEL(Panel3), 48, 56, 89, 25, kPGothic, 12, false},
    {CONTROL(Edit3), nullptr, 24, 16, 433, 20, kPGothic, 12, false},
    {CONTROL(CheckBox1), nullptr, 256, 244, 89, 25, kPGothic, 12, false},
    {CONTROL(CheckBox2), nullptr, 256, 280, 81, 17, kPGothic, 12, false},
};

int ExpectedDpi() {
  const char* dpi = std::getenv("NXR4_EXPECT_DPI");
  return dpi != nullptr ? std::atoi(dpi) : 96;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form = fw::MakeForm<TFormMain>();
    form->Show();
    fwtest::PumpFor(100ms);
    dpi = static_cast<int>(::GetDpiForWindow(fw::HandleOf(form.get())));
  }
  int Scale(int value) const { return ::MulDiv(value, dpi, 96); }
  HWND Window(const Placement& p) const { return fw::HandleOf(p.control(*form)); }

  fw::FormPtr<TFormMain> form;
  int dpi = 0;
};

TEST_F(WindowTest, RunsAtThePrefixsPixelDensity) {
  EXPECT_EQ(dpi, ExpectedDpi());
  RECT client{};
  ::GetClientRect(fw::HandleOf(form.get()), &client);
  EXPECT_EQ(client.right, Scale(488));
  EXPECT_EQ(client.bottom, Scale(358));
}

TEST_F(WindowTest, EveryControlWhereTheLayoutPutsItScaledByTheDensity) {
  HWND window = fw::HandleOf(form.get());
  for (const Placement& p : kLayout) {
    SCOPED_TRACE(p.name);
    const fw::TControl* control = p.control(*form);
    int left = Scale(p.left), top = Scale(p.top);
    if (p.panel != nullptr) {
      const fw::TControl* panel = p.panel(*form);
      EXPECT_EQ(::GetParent(Window(p)), fw::HandleOf(panel));
      left += Scale(panel->Left());
      top += Scale(panel->Top());
    } else {
      EXPECT_EQ(::GetParent(Window(p)), window);
    }
    const RECT r = fwtest::RectInForm(Window(p), window);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    if (p.width != 0) {
      EXPECT_EQ(r.right - r.left, Scale(p.width));
      EXPECT_EQ(r.bottom - r.top, Scale(p.height));
      // And the framework answers in the layout's pixels whatever the density.
      EXPECT_EQ(control->Width(), p.width);
      EXPECT_EQ(control->Height(), p.height);
    } else {
      EXPECT_GT(r.right - r.left, Scale(p.fontHeight) * 2);
      EXPECT_GE(r.bottom - r.top, Scale(p.fontHeight));
      EXPECT_LE(r.bottom - r.top, Scale(p.fontHeight) + Scale(4));
    }
    EXPECT_EQ(control->Left(), p.left);
    EXPECT_EQ(control->Top(), p.top);
  }
}

TEST_F(WindowTest, EveryControlInItsFontAtItsHeightInRealPixels) {
  for (const Placement& p : kLayout) {
    SCOPED_TRACE(p.name);
    if ((p.control(*form))->Native().kind == fw::TNativeControl::Kind::Panel) continue;
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(Window(p), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logical{};
    ASSERT_NE(::GetObjectW(font, sizeof logical, &logical), 0);
    EXPECT_EQ(nxr4::Narrow(logical.lfFaceName), p.font);
    EXPECT_EQ(logical.lfHeight, -Scale(p.fontHeight));  // the character's height
    EXPECT_EQ(logical.lfWeight, p.bold ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(logical.lfCharSet, SHIFTJIS_CHARSET);

    // A font made at that size, not a smaller one stretched: the face drawn is a Japanese
    // one, and its characters have the height asked for.
    HDC dc = ::GetDC(Window(p));
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    // The font file's own name: Wine gives a replaced face the name it was asked by.
    std::wstring face;
    if (const UINT size = ::GetOutlineTextMetricsW(dc, 0, nullptr); size > 0) {
      std::vector<char> buffer(size);
      auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
      if (::GetOutlineTextMetricsW(dc, size, outline) != 0)
        face = reinterpret_cast<const wchar_t*>(
            buffer.data() + reinterpret_cast<std::uintptr_t>(outline->otmpFullName));
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(Window(p), dc);
    // The rasteriser rounds ascent and descent each to whole pixels: one pixel either way.
    EXPECT_NEAR(metrics.tmHeight - metrics.tmInternalLeading, Scale(p.fontHeight), 1);
    EXPECT_EQ(metrics.tmCharSet, SHIFTJIS_CHARSET);
    EXPECT_NE(face.find(L"IPA"), std::wstring::npos) << nxr4::Narrow(face);
  }
}

TEST_F(WindowTest, TheTabKeyGoesThroughTheInputsInTheirOrderAndRoundAgain) {
  form->Enable_Buttons();  // the buttons enabled too: still no stops of the Tab key
  ::SetForegroundWindow(fw::HandleOf(form.get()));
  fwtest::PumpFor(100ms);
  const std::vector<std::pair<const char*, fw::TControl*>> expected = {
      {"Edit2", form->Edit2},         {"ComboBox3", form->ComboBox3},
      {"ComboBox4", form->ComboBox4}, {"Edit1", form->Edit1},
      {"Edit3", form->Edit3},         {"CheckBox1", form->CheckBox1},
      {"CheckBox2", form->CheckBox2}, {"ComboBox1", form->ComboBox1},
      {"Edit2", form->Edit2},
  };
  // The window starts on the first of them.
  EXPECT_EQ(::GetFocus(), fw::HandleOf(form->ComboBox1));
  ::SetFocus(fw::HandleOf(form->ComboBox1));
  for (const auto& [name, control] : expected) {
    SCOPED_TRACE(name);
    // Through the message loop, as a key typed.
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001);
    ::PostMessageW(::GetFocus(), WM_KEYUP, VK_TAB, 0xC00F0001);
    fwtest::PumpFor(30ms);
    HWND focus = ::GetFocus();
    EXPECT_TRUE(focus == fw::HandleOf(control) || ::GetParent(focus) == fw::HandleOf(control));
  }
}

TEST_F(WindowTest, IsCentredOnThePrimaryDisplayInTheLayoutsPixels) {
  HWND window = fw::HandleOf(form.get());
  RECT r{};
  ::GetWindowRect(window, &r);
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(fw::Screen->Width(), ::MulDiv(screenWidth, 96, dpi));
  EXPECT_EQ(fw::Screen->Height(), ::MulDiv(screenHeight, 96, dpi));
  EXPECT_EQ(form->Left(), (fw::Screen->Width() - form->Width()) / 2);
  EXPECT_EQ(form->Top(), (fw::Screen->Height() - form->Height()) / 2);
  // In real pixels within a pixel or two of the middle.
  EXPECT_NEAR(r.left, (screenWidth - (r.right - r.left)) / 2, 2);
  EXPECT_NEAR(r.top, (screenHeight - (r.bottom - r.top)) / 2, 2);
}

}  // namespace
