#include "tools/help_viewer.h"

#include "base/sjis.h"
#include "base/text_helpers.h"
#include "tools/tool_window.h"

namespace tarn {

namespace {

HelpPage page(std::initializer_list<const char*> utf8Lines) {
  HelpPage p;
  std::size_t i = 0;
  for (const char* line : utf8Lines) p[i++] = truncateText(sjis(line), kHelpLineBytes);
  return p;
}

constexpr std::uint8_t kFrameTextAttribute = kAttrYellow, kPageAttribute = kAttrCyan;

}  // namespace

const std::array<HelpPage, kHelpPages>& helpText() {
  static const std::array<HelpPage, kHelpPages> kText = {
      page({"●入力操作",
            "    Ctrl A   : フィールドの最初へ移動",
            "    Ctrl E   : フィールドの最後へ移動",
            "    Ctrl C   : カーソル位置以降を削除",
            "    Ctrl D   : カーソル下削除",
            "    Ctrl F   : カーソルを右へ移動",
            "    Ctrl B   : カーソルを左へ移動",
            "    Ctrl W   : 現フィールドクリア",
            "  　Ctrl K   : 現ＱＳＯクリア",
            "  　Ctrl J   : Ｊモード On / Off",
            "",
            "●ＱＳＯ操作",
            "    b        : バンド切り替え",
            "    p        : 送信パワー切り替え (ACAG,JA)",
            "    r, s     : ＲＳ（Ｔ）切り替え",
            "    t        : 時間更新",
            "    v        : 時間直接入力",
            "    Ctrl O   : 時間を１分戻す",
            "    Ctrl P   : 時間を１分進める",
            "    Ctrl F1  : バンドダウン",
            "    Ctrl F2  : バンドアップ"}),
      page({"    Grph N   : メモ機能",
            "    Ctrl F3  : シリアルナンバー減 (KCWA)",
            "    Ctrl F4  : シリアルナンバー増 (KCWA)",
            "    Ctrl F5  : ＱＳＯポイント減   (ACAG)",
            "    Ctrl F6  : ＱＳＯポイント増   (ACAG)",
            "●ＣＷ関係",
            "    y   　   : ＣＷスピードアップ",
            "  　u        : ＣＷスピードダウン",
            "    z        : ＣＷ時のＣＱループ送信",
            "    i,Grph K : キーボードモード",
            "    Ctrl T   : サイドトーン On / Off",
            "    Grph C   : ＣＷ関連機能の変更メニュー",
            "  　F1..F8   : ＣＷメッセージを送信",
            "    Shift ",
            "    F1..F8   : 該当ＣＷメッセージの変更",
            "    Ctrl R   : パドルの長短点反転",
            "    Ctrl Q   : パドル入力取り込み On / Off",
            "●局内ネットワーク (NET)",
            "    Grph A   : 局内の状況",
            "    Grph Q   : 局内トーク",
            "  　TAB      : 局の全ログ（ｴﾃﾞｨｯﾄﾓｰﾄﾞで）"}),
      page({"●パーシャルチェック",
            "  　F10      : ﾊﾟｰｼｬﾙﾁｪｯｸ（同じバンドのみ）",
            "    Shift F10: ﾊﾟｰｼｬﾙﾁｪｯｸ（他のバンド含）",
            "  　Ctrl F10 ",
            "    NFER, ^  : スーパーチェック",
            "   Shift NFER: スーパーチェックパネル",
            "",
            "●その他",
            "    _        : サブ画面表示",
            "  　h,HELP,",
            "    Grph H   : コマンドヘルプ表示",
            "  　DEL      : ＱＳＯを削除（ｴﾃﾞｨｯﾄﾓｰﾄﾞで）",
            "  　INS      : ＱＳＯを挿入（ｴﾃﾞｨｯﾄﾓｰﾄﾞで）",
            "    Grph B   : データのバックアップ作成",
            "    Grph L   : 残りメモリー量表示",
            "    Grph O   : オペレーターリスト (ACAG,JA)",
            "    Grph S   : スクラッチシート",
            "    Grph T   : ターミナル",
            "    Grph X   : 終了",
            "  　Grph Z   : マルチ交信状況",
            "  　Grph G   : グラフ表示"}),
  };
  return kText;
}

int turnHelpPage(int page, KeyCode key) {
  if (key == key::rollUp) return page % kHelpPages + 1;
  if (key == key::rollDown) return (page + kHelpPages - 2) % kHelpPages + 1;
  return page;
}

void drawHelpPage(TextScreen& s, int page) {
  const HelpPage& lines = helpText()[static_cast<std::size_t>(page - 1)];
  for (int i = 1; i <= kHelpLines; ++i) writeText(s, 35, i + 2, 7, lines[static_cast<std::size_t>(i - 1)]);
  writeAt(s, 60, 24, kFrameTextAttribute, "RollUp,RollDown,ESC");
  writeAt(s, 36, 2, kFrameTextAttribute, "Help");
  writeAt(s, 72, 2, kPageAttribute, "Page");
  writeAt(s, 77, 2, kPageAttribute, byteText(static_cast<std::uint8_t>(page)));
}

void showHelp(Wait& wait, HelpState& state, bool editMode) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(s, windows, 33, 2, 80, 24, "", kToolFrameColour, kToolFrameColour, editMode);
  if (!window.open()) return;
  const bool doubleByte = doubleByteMode(s);
  setDoubleByteMode(s, true);
  if (state.page < 1 || state.page > kHelpPages) state.page = 1;
  drawHelpPage(s, state.page);
  setTextColour(s, 7);
  for (;;) {
    const KeyCode key = waitKey(wait);
    if (characterOf(key) == 0x1B) break;
    const int next = turnHelpPage(state.page, key);
    if (next == state.page) continue;
    state.page = next;
    clearWindow(s);
    drawHelpPage(s, state.page);
  }
  setDoubleByteMode(s, doubleByte);
}

}  // namespace tarn
