/*
 * Builds the refusal from whatever CaptionExact left in text when it reported failure, trimmed for
 * display only.
 */
#include "DestinationText.h"

#include "Control.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Text.h"

const char kMsgFolderNotHeld[] =
    "目录 \"%s\" 中含有本安装程序不支持的字符（显示为“?”），请选择其他目录。";

bool DestinationHeld(const TControl& edit) {
  std::string text;
  if (edit.CaptionExact(text)) return true;
  ShowErrorMessage(FormatMsg(kMsgFolderNotHeld, Trim(text)));
  return false;
}
