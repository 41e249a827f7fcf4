// The wizard's own captions: the window's caption prefix (the package's caption follows it)
// and the buttons' texts, in code page 936 like every built-in text.
#pragma once

namespace wizard_texts {

inline constexpr char kCaptionPrefix[] = "Tavrick Installer - ";
inline constexpr char kNext[] = "下一步(&N)";
inline constexpr char kInstall[] = "安装(&S)";
inline constexpr char kFinish[] = "完成(&F)";
inline constexpr char kCancel[] = "取消(&C)";
inline constexpr char kBrowse[] = "浏览...";

}  // namespace wizard_texts
