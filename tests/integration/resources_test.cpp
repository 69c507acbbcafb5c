// The resources inside the built TrackBeacon.exe, read back from the file as
// data: what the resource compiler really produced, bit for bit where it
// matters (styles, flags, sizes), not what the script meant.
#include "about_box.h"
#include "program_contract.h"
#include "resource.h"
#include "support/process.h"
#include "support/text.h"
#include "version_number.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---- reading ----

class Module {
public:
    // The flags map the program's image for resource lookups without running its entry point or
    // loading its imports, so nothing of the program starts. A failed load leaves module_ null,
    // which each test asserts against before it reads: FindResourceW takes a null module for the
    // calling program and would search the test's own resources.
    Module()
        : module_(LoadLibraryExW(process::ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    // One object owns the module handle; a copy would release it a second time.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module()
    {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

// The bytes of one resource, empty when it is missing.
std::vector<BYTE> ResourceBytes(HMODULE module, const wchar_t* type, WORD id)
{
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) {
        return {};
    }
    // LockResource returns a pointer into the mapped module, valid while the module stays loaded.
    // Copying the bytes lets the result outlive that mapping, and nothing has to be freed here.
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

// Reads a resource's fields in order; reading past the end yields zeros and
// marks the reader as overrun.
class Reader {
public:
    // Keeps a reference, not a copy: the vector must outlive the reader, so callers hold the bytes
    // in a named variable and never pass a temporary.
    explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}

    bool overrun() const { return overrun_; }
    // Greater-or-equal, because AlignTo can move the offset past the last byte when the data ends
    // unaligned.
    bool atEnd() const { return offset_ >= bytes_.size(); }

    // T must be trivially copyable, as its bytes are copied straight in; memcpy also copes with
    // fields at unaligned offsets. A read that does not fit takes nothing partial: with 3 bytes
    // left, Read<DWORD> returns 0, moves the offset to the end and sets overrun_. From then on
    // each further read fails too, which is what lets the parsing loops stop by testing overrun().
    template <typename T>
    T Read()
    {
        T value{};
        if (offset_ + sizeof(T) > bytes_.size()) {
            overrun_ = true;
            offset_ = bytes_.size();
            return value;
        }
        memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }

    // Collects 16-bit units up to a terminating zero, which is consumed but not returned. Data
    // that ends without a terminator also ends the loop, since the failed read yields zero;
    // overrun() then tells the two cases apart.
    std::wstring String()
    {
        std::wstring text;
        while (!overrun_) {
            const auto unit = Read<WORD>();
            if (unit == 0) {
                break;
            }
            text += static_cast<wchar_t>(unit);
        }
        return text;
    }

    // A name or an ordinal: 0 for none, 0xFFFF and a number, or a string.
    struct NameOrOrdinal {
        // Set for the numbered form alone. With no ordinal and an empty name the value means
        // "none", so a default-constructed NameOrOrdinal can be compared against to check that a
        // field is absent.
        std::optional<WORD> ordinal;
        std::wstring name;
        bool operator==(const NameOrOrdinal&) const = default;
    };
    NameOrOrdinal NameOrNumber()
    {
        // The first word decides the form. 0xFFFF 0x0082 gives the ordinal 0x82; a single 0 gives
        // none; anything else is already the first character of a string.
        const auto first = Read<WORD>();
        if (first == 0xFFFF) {
            return {Read<WORD>(), {}};
        }
        if (first == 0) {
            return {};
        }
        // Steps back over the word just read so that String() sees it again; without this "OK"
        // would come back as "K".
        offset_ -= sizeof(WORD);
        return {std::nullopt, String()};
    }

    // Rounds the offset up to a multiple of the boundary, counted from the start of the resource:
    // with a boundary of 4, 61 becomes (61 + 3) / 4 * 4 = 64, while 64 stays 64. The end of the
    // data is not checked here; the next read does that.
    void AlignTo(size_t boundary) { offset_ = (offset_ + boundary - 1) / boundary * boundary; }

private:
    const std::vector<BYTE>& bytes_;
    size_t offset_ = 0;
    bool overrun_ = false;
};

// ---- string 109 ----

TEST(Resources, ClassStringMatchesTheClassTheWindowIsCreatedWith)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr) << "TrackBeacon.exe could not be loaded as data";

    // Strings are stored in blocks of 16, and block n holds the ids from (n - 1) * 16 on. String
    // 109 is therefore in block 109 / 16 + 1 = 7, which covers 96 to 111, at index 109 % 16 = 13.
    constexpr WORD kPerBlock = 16;
    const auto block = ResourceBytes(module.get(), RT_STRING, ID_CLASS_STRING / kPerBlock + 1);
    ASSERT_FALSE(block.empty()) << "no string block holds string 109";
    Reader reader(block);
    for (WORD index = 0; index < kPerBlock; ++index) {
        // Strings in a block carry a length in front and no terminating zero, so Reader::String()
        // does not fit here. An unused slot is a lone zero length, which gives the empty text
        // expected of the other fifteen.
        const auto unitCount = reader.Read<WORD>();
        std::wstring text;
        for (WORD unit = 0; unit < unitCount; ++unit) {
            text += static_cast<wchar_t>(reader.Read<WORD>());
        }
        SCOPED_TRACE(testing::Message() << "string " << (ID_CLASS_STRING / kPerBlock) * kPerBlock + index);
        if (index == ID_CLASS_STRING % kPerBlock) {
            EXPECT_TRUE(text == L"MsnMsgrUIManager") << "\"" << text::Narrow(text) << "\"";
            // The literal above pins the name itself, this one ties the resource to the constant
            // in the program's code. Changing either the resource or the constant alone makes a
            // check fail.
            EXPECT_TRUE(text == kReceiverClassName) << "the class would be registered under another name";
        } else {
            EXPECT_TRUE(text.empty()) << "unexpected string \"" << text::Narrow(text) << "\"";
        }
    }
    EXPECT_FALSE(reader.overrun());
}

// ---- menu 109 ----

struct MenuItem {
    WORD flags;  // without MF_END
    WORD id;     // 0 for a popup
    std::wstring text;
    std::vector<MenuItem> items;
    // Compares the nested items as well, so one comparison covers a whole menu tree.
    bool operator==(const MenuItem&) const = default;
};

// Reads one level of the menu and calls itself for each popup, whose items follow directly after
// its text. MF_END marks the last item of its own level: for File > Exit the inner call returns
// after "E&xit", and the outer loop goes on with "&Help", whose own flags carry MF_END and end the
// top level.
std::vector<MenuItem> ReadMenuItems(Reader& reader)
{
    std::vector<MenuItem> items;
    for (;;) {
        MenuItem item{};
        const auto flags = reader.Read<WORD>();
        // MF_END tells where an item stands, not what it is; removing it lets expected items be
        // written without regard to their position.
        item.flags = static_cast<WORD>(flags & ~MF_END);
        // A popup has no id in the template. Reading one anyway would swallow the first character
        // of its text; its id stays 0 from the initialisation.
        if (!(flags & MF_POPUP)) {
            item.id = reader.Read<WORD>();
        }
        item.text = reader.String();
        if (flags & MF_POPUP) {
            item.items = ReadMenuItems(reader);
        }
        items.push_back(item);
        // Tests the flags read before the recursion, so a popup is judged by its own end mark, not
        // by that of its children. The overrun test is needed as well: past the end each read
        // gives zero, which never has MF_END set, and the loop would not finish.
        if ((flags & MF_END) || reader.overrun()) {
            return items;
        }
    }
}

// GoogleTest finds this function by argument-dependent lookup when a comparison of menus fails, so
// it has to stay in the namespace of MenuItem. Without it the failure would show raw bytes instead
// of the tree.
void PrintTo(const MenuItem& item, std::ostream* out)
{
    *out << "{flags " << item.flags << ", id " << item.id << ", \"" << text::Narrow(item.text) << "\", [";
    for (const auto& child : item.items) {
        PrintTo(child, out);
    }
    *out << "]}";
}

TEST(Resources, MenuHoldsFileExitAndHelpAbout)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr);
    const auto bytes = ResourceBytes(module.get(), RT_MENU, ID_MAIN_MENU);
    ASSERT_FALSE(bytes.empty()) << "no menu 109";
    Reader reader(bytes);
    EXPECT_EQ(reader.Read<WORD>(), 0) << "not a standard menu template";
    // A size of 0 means that the items start right after these two words, which is where
    // ReadMenuItems begins.
    EXPECT_EQ(reader.Read<WORD>(), 0) << "header size";
    const std::vector<MenuItem> expected = {
        {MF_POPUP, 0, L"&File", {{MF_STRING, ID_CMD_EXIT, L"E&xit", {}}}},
        {MF_POPUP, 0, L"&Help", {{MF_STRING, ID_CMD_ABOUT, L"&About ...", {}}}},
    };
    EXPECT_EQ(ReadMenuItems(reader), expected);
    EXPECT_FALSE(reader.overrun());
    EXPECT_TRUE(reader.atEnd()) << "bytes after the menu";
}

// ---- accelerator table 109 ----

TEST(Resources, AcceleratorsAreAltQuestionMarkAndAltSlash)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr);
    const auto bytes = ResourceBytes(module.get(), RT_ACCELERATOR, ID_MAIN_MENU);
    ASSERT_FALSE(bytes.empty()) << "no accelerator table 109";

    constexpr WORD kLastEntry = 0x80;
    struct Entry {
        WORD flags, key, command;
    };
    std::vector<Entry> entries;
    Reader reader(bytes);
    // Each entry takes four words, 8 bytes. If no entry is marked last, the loop reads one beyond
    // the data, gets zeros and still stores them; the count of 2 checked below then fails.
    for (bool last = false; !last && !reader.overrun();) {
        const auto flags = reader.Read<WORD>();
        const auto key = reader.Read<WORD>();
        const auto command = reader.Read<WORD>();
        reader.Read<WORD>();  // padding
        last = (flags & kLastEntry) != 0;
        // The end mark is removed so that both entries can be compared with the same plain FALT.
        entries.push_back({static_cast<WORD>(flags & ~kLastEntry), key, command});
    }
    EXPECT_TRUE(reader.atEnd()) << "entries after the one marked last";
    ASSERT_EQ(entries.size(), 2u);
    const wchar_t keys[] = {L'?', L'/'};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        // Alt and a character: no FVIRTKEY, so the key is the character typed.
        EXPECT_EQ(entries[i].flags, FALT) << "flags " << std::hex << entries[i].flags;
        EXPECT_EQ(entries[i].key, keys[i]);
        EXPECT_EQ(entries[i].command, ID_CMD_ABOUT);
    }
}

// ---- dialog 103 ----

struct DialogItem {
    // The fields stand in the order in which an extended template stores them, and ReadDialog
    // fills them one by one: the names and texts vary in length, so the struct cannot be copied
    // from the bytes as a whole.
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    Reader::NameOrOrdinal className, text;
    WORD extraByteCount;
};

struct Dialog {
    WORD version, signature;
    DWORD helpId, exStyle, style;
    WORD itemCount;
    short x, y, cx, cy;
    Reader::NameOrOrdinal menu, className;
    std::wstring caption;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::wstring typeface;
    std::vector<DialogItem> items;
};

// Walks the template from front to back; no field can be skipped, because the place of each
// depends on the lengths of those before it. Overrun is tested once at the end and discards the
// whole result, so callers never compare fields that were filled with zeros past the end.
std::optional<Dialog> ReadDialog(const std::vector<BYTE>& bytes)
{
    Reader reader(bytes);
    Dialog dialog{};
    dialog.version = reader.Read<WORD>();
    dialog.signature = reader.Read<WORD>();
    dialog.helpId = reader.Read<DWORD>();
    dialog.exStyle = reader.Read<DWORD>();
    dialog.style = reader.Read<DWORD>();
    dialog.itemCount = reader.Read<WORD>();
    dialog.x = reader.Read<short>();
    dialog.y = reader.Read<short>();
    dialog.cx = reader.Read<short>();
    dialog.cy = reader.Read<short>();
    dialog.menu = reader.NameOrNumber();
    dialog.className = reader.NameOrNumber();
    dialog.caption = reader.String();
    // The font fields exist in the template only with this style. DS_SHELLFONT, which the About
    // box uses, includes the DS_SETFONT bit. Reading them without it would take the first item's
    // bytes for a font.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.Read<WORD>();
        dialog.weight = reader.Read<WORD>();
        dialog.italic = reader.Read<BYTE>();
        dialog.charset = reader.Read<BYTE>();
        dialog.typeface = reader.String();
    }
    // The count comes from the data itself, so the overrun test keeps a wrong count from adding up
    // to 65535 empty items.
    for (WORD i = 0; i < dialog.itemCount && !reader.overrun(); ++i) {
        // Each item starts on a DWORD boundary, while the strings before it can end on any word.
        // Without this step the fields of an item could be read two bytes early.
        reader.AlignTo(sizeof(DWORD));
        DialogItem item{};
        item.helpId = reader.Read<DWORD>();
        item.exStyle = reader.Read<DWORD>();
        item.style = reader.Read<DWORD>();
        item.x = reader.Read<short>();
        item.y = reader.Read<short>();
        item.cx = reader.Read<short>();
        item.cy = reader.Read<short>();
        item.id = reader.Read<DWORD>();
        item.className = reader.NameOrNumber();
        item.text = reader.NameOrNumber();
        item.extraByteCount = reader.Read<WORD>();
        // The extra bytes have to be passed over even though their content is not kept, or the
        // next item would start in the wrong place.
        for (WORD extra = 0; extra < item.extraByteCount; ++extra) {
            reader.Read<BYTE>();
        }
        dialog.items.push_back(item);
    }
    if (reader.overrun()) {
        return std::nullopt;
    }
    return dialog;
}

// Predefined window classes are stored in a template as ordinals, not as names, so items are
// compared by these numbers.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
// An extended template stores control ids as 32 bits, so -1 fills the whole DWORD.
constexpr DWORD kNoId = 0xFFFFFFFF;  // -1

struct ExpectedItem {
    const char* name;
    WORD classOrdinal;
    DWORD id;
    DWORD style;
    short x, y, cx, cy;
    Reader::NameOrOrdinal text;  // an empty name with no ordinal: any text but the empty one
};

TEST(Resources, AboutDialogTemplate)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr);
    const auto bytes = ResourceBytes(module.get(), RT_DIALOG, ID_ABOUT_DIALOG);
    ASSERT_FALSE(bytes.empty()) << "no dialog 103";
    const auto dialog = ReadDialog(bytes);
    ASSERT_TRUE(dialog.has_value()) << "the template runs past its end";

    EXPECT_EQ(dialog->version, 1) << "not an extended template";
    EXPECT_EQ(dialog->signature, 0xFFFF) << "not an extended template";
    EXPECT_EQ(dialog->helpId, 0u);
    EXPECT_EQ(dialog->exStyle, 0u) << "extended style " << std::hex << dialog->exStyle;
    // Compared for equality, not as a mask: a style bit that the resource compiler adds fails the
    // test just as a missing one does. The message lists both kinds separately.
    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
    EXPECT_EQ(dialog->style, kStyle) << std::hex << "style " << dialog->style << ", extra bits "
                                     << (dialog->style & ~kStyle) << ", missing bits " << (kStyle & ~dialog->style);
    EXPECT_EQ(std::tie(dialog->x, dialog->y, dialog->cx, dialog->cy), std::make_tuple(0, 0, 170, 62));
    EXPECT_EQ(dialog->menu, Reader::NameOrOrdinal{}) << "the box names a menu";
    EXPECT_EQ(dialog->className, Reader::NameOrOrdinal{}) << "the box names a class";
    EXPECT_TRUE(dialog->caption == L"About TrackBeacon") << text::Narrow(dialog->caption);
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(dialog->weight, 0);
    EXPECT_EQ(dialog->italic, 0);
    EXPECT_EQ(dialog->charset, DEFAULT_CHARSET);
    EXPECT_TRUE(dialog->typeface == L"MS Shell Dlg") << text::Narrow(dialog->typeface);

    // Items are matched by position, so the order here is the order in the template, which also
    // sets the tab order. The version in the name line is joined from TB_VERSION_TEXT at compile
    // time and follows that macro.
    const ExpectedItem expected[] = {
        {"the icon", kStaticClass, kNoId, WS_CHILD | WS_VISIBLE | SS_ICON, 14, 14, 21, 20,
         {ID_ABOUT_ICON, {}}},
        {"the name line", kStaticClass, kNoId, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP, 42, 14,
         114, 8, {std::nullopt, L"TrackBeacon, Version " TB_VERSION_TEXT}},
        {"the second line", kStaticClass, kNoId, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP, 42, 26, 114, 8, {}},
        {"the OK button", kButtonClass, IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP,
         113, 41, 50, 14, {std::nullopt, L"OK"}},
    };
    // Has to stop the test on a mismatch, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(dialog->items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ExpectedItem& want = expected[i];
        const DialogItem& item = dialog->items[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(item.className, (Reader::NameOrOrdinal{want.classOrdinal, {}}));
        EXPECT_EQ(item.id, want.id);
        EXPECT_EQ(item.style, want.style) << std::hex << "style " << item.style << ", extra bits "
                                          << (item.style & ~want.style) << ", missing bits "
                                          << (want.style & ~item.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_EQ(std::tie(item.x, item.y, item.cx, item.cy), std::tie(want.x, want.y, want.cx, want.cy));
        if (want.text == Reader::NameOrOrdinal{}) {
            EXPECT_FALSE(item.text.ordinal.has_value());
            EXPECT_FALSE(item.text.name.empty()) << "the line is empty";
        } else {
            EXPECT_EQ(item.text, want.text) << "text \"" << text::Narrow(item.text.name) << "\"";
        }
        EXPECT_EQ(item.extraByteCount, 0);
    }
}

// The icon control names icon 128, which the program does not carry.
TEST(Resources, AboutIconNamesNoResourceOfTheProgram)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr);
    // An icon is looked up through its group, while its images carry ids of their own; neither
    // kind may use the number.
    EXPECT_EQ(FindResourceW(module.get(), MAKEINTRESOURCEW(ID_ABOUT_ICON), RT_GROUP_ICON), nullptr);
    EXPECT_EQ(FindResourceW(module.get(), MAKEINTRESOURCEW(ID_ABOUT_ICON), RT_ICON), nullptr);
}

// Made from the program's template in this process, with the same fonts the
// program gets: each line of text fits the control that shows it, so none is
// cut off or wrapped out of sight.
TEST(Resources, AboutTextsFitTheirControls)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr);
    const HRSRC found = FindResourceW(module.get(), MAKEINTRESOURCEW(ID_ABOUT_DIALOG), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* dialogTemplate = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module.get(), found)));
    // The system builds a real dialog from the template, so the controls get their true pixel
    // sizes and font. It is modeless and needs no message loop here; DestroyWindow at the end
    // removes it with its controls.
    const HWND box = CreateDialogIndirectParamW(module.get(), dialogTemplate, nullptr, AboutDlgProc, 0);
    ASSERT_NE(box, nullptr) << "the template does not make a dialog, error " << GetLastError();

    for (HWND control = GetWindow(box, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
        // GetWindowTextLengthW leaves out the terminating zero, hence the extra character for
        // GetWindowTextW to write it to. The resize then cuts the text to the characters copied.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
        // The button passes this test although the mask is meant for static controls: the low bits
        // of BS_DEFPUSHBUTTON are 1, those of SS_ICON 3.
        if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON || text.empty()) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "\"" << text::Narrow(text) << "\"");
        RECT client{};
        GetClientRect(control, &client);
        const HDC dc = GetDC(control);
        // A fresh device context holds the system font; without selecting the control's own font
        // the measurements would be those of another typeface. The old font goes back in before
        // the context is released.
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
        // DT_CALCRECT draws nothing: it wraps the text at the given width and sets the bottom to
        // the height this takes. The extent measured afterwards is that of the text on a single
        // line. The width check rules out wrapping, the height check a line cut off at the bottom.
        RECT needed{0, 0, client.right, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        EXPECT_LE(extent.cx, client.right) << "the text is " << extent.cx << " px wide, its control "
                                           << client.right << " px";
        EXPECT_LE(needed.bottom, client.bottom) << "the text needs " << needed.bottom << " px in height, its control has "
                                                << client.bottom << " px";
    }
    DestroyWindow(box);
}

// ---- icon groups 107 and 108 ----

struct IconForm {
    int size;
    int bitsPerPixel;
    // Orders by size first and depth second, following the order of the members, so {16, 32} comes
    // before {32, 4}. Swapping the members would change the sort order that the expected list
    // relies on.
    auto operator<=>(const IconForm&) const = default;
};

struct IconImage {
    IconForm form;
    std::vector<BYTE> bytes;
};

#pragma pack(push, 2)
// Packed to two bytes, an entry is 4 + 2 + 2 + 4 + 2 = 14 bytes, as stored in the resource.
// Natural alignment would pad it to 16, and each entry after the first would be read from the
// wrong offset.
struct GroupEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD byteCount;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupEntry) == 14);

// The images of one icon group, checked against the bitmaps they name.
std::vector<IconImage> ReadIconGroup(HMODULE module, WORD groupId)
{
    // The checks are EXPECT and ADD_FAILURE because the ASSERT macros need a function that returns
    // void. Reading therefore goes on after a failure, and the caller may get fewer images than
    // the group names.
    std::vector<IconImage> images;
    const auto bytes = ResourceBytes(module, RT_GROUP_ICON, groupId);
    EXPECT_FALSE(bytes.empty()) << "no icon group";
    Reader reader(bytes);
    EXPECT_EQ(reader.Read<WORD>(), 0) << "reserved";
    EXPECT_EQ(reader.Read<WORD>(), 1) << "not an icon group";
    const auto count = reader.Read<WORD>();
    for (WORD i = 0; i < count && !reader.overrun(); ++i) {
        const auto entry = reader.Read<GroupEntry>();
        // The width is a single byte, which cannot hold 256; the format writes 0 for it.
        const int size = entry.width == 0 ? 256 : entry.width;
        SCOPED_TRACE(testing::Message() << "entry " << i << ": " << size << "x" << int{entry.height} << " at "
                                        << entry.bitCount << " bpp");
        EXPECT_EQ(entry.width, entry.height);
        auto image = ResourceBytes(module, RT_ICON, entry.id);
        EXPECT_EQ(image.size(), entry.byteCount) << "the group gives another size for image " << entry.id;
        BITMAPINFOHEADER header{};
        // Also catches a missing image, for which ResourceBytes returns no bytes. It is left out
        // of the result, so the comparison of forms in the test fails too.
        if (image.size() < sizeof(header)) {
            ADD_FAILURE() << "image " << entry.id << " missing or too short";
            continue;
        }
        memcpy(&header, image.data(), sizeof(header));
        EXPECT_EQ(header.biSize, sizeof(header)) << "not a bitmap image";
        EXPECT_EQ(header.biWidth, size);
        // The header counts the colour rows and the mask rows together: a 32 pixel image gives 64.
        EXPECT_EQ(header.biHeight, 2 * size) << "image and mask";
        EXPECT_EQ(header.biBitCount, entry.bitCount) << "the group and the image disagree on the depth";
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_NE(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, size,
                                           size, LR_DEFAULTCOLOR),
                  nullptr)
            << "the image does not make an icon";
        if (header.biBitCount == 32) {
            // Straight after the header: size x size pixels, alpha in the fourth byte.
            const size_t pixelCount = static_cast<size_t>(size) * static_cast<size_t>(size);
            size_t transparent = 0;
            size_t opaque = 0;
            // The second condition keeps the index inside an image that is shorter than its header
            // claims. For 16x16 the last alpha byte is at 40 + 255 * 4 + 3 = 1063. Partly
            // transparent pixels count for neither total.
            for (size_t pixel = 0; pixel < pixelCount && sizeof(header) + pixel * 4 + 3 < image.size(); ++pixel) {
                const BYTE alpha = image[sizeof(header) + pixel * 4 + 3];
                transparent += alpha == 0 ? 1 : 0;
                opaque += alpha == 0xFF ? 1 : 0;
            }
            EXPECT_GT(transparent, 0u) << "no transparent pixel: the alpha channel is unused";
            EXPECT_GT(opaque, 0u) << "no opaque pixel";
        }
        images.push_back({{size, entry.bitCount}, std::move(image)});
    }
    EXPECT_FALSE(reader.overrun()) << "the group runs past its end";
    return images;
}

TEST(Resources, IconGroupsHoldTheSameEightImages)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr);
    // Written in the sort order of IconForm, since the sorted forms are compared with it element
    // by element.
    const std::vector<IconForm> expected = {{16, 4}, {16, 8}, {16, 32}, {32, 4},
                                            {32, 8}, {32, 32}, {48, 8}, {48, 32}};
    std::vector<std::vector<IconImage>> groups;
    for (const WORD groupId : {WORD{ID_ICON_LARGE}, WORD{ID_ICON_SMALL}}) {
        SCOPED_TRACE(testing::Message() << "icon group " << groupId);
        auto images = ReadIconGroup(module.get(), groupId);
        // The order of the images inside a group is left open; sorting gives both groups the same
        // order, so that equal indexes below mean equal forms.
        std::sort(images.begin(), images.end(),
                  [](const IconImage& a, const IconImage& b) { return a.form < b.form; });
        std::vector<IconForm> forms;
        for (const auto& image : images) {
            forms.push_back(image.form);
        }
        EXPECT_TRUE(forms == expected) << "the group does not hold the eight forms";
        groups.push_back(std::move(images));
    }
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].size(), groups[1].size());
    for (size_t i = 0; i < groups[0].size(); ++i) {
        EXPECT_TRUE(groups[0][i].bytes == groups[1][i].bytes)
            << groups[0][i].form.size << "x" << groups[0][i].form.size << " at " << groups[0][i].form.bitsPerPixel
            << " bpp differs between the groups";
    }
}

// ---- manifest ----

BOOL CALLBACK CollectName(HMODULE /*module*/, LPCWSTR /*type*/, LPWSTR name, LONG_PTR names)
{
    // For a numbered resource the name pointer is the number itself and must not be read as text,
    // so it is stored as an integer. The last parameter carries the address of the caller's
    // vector.
    reinterpret_cast<std::vector<ULONG_PTR>*>(names)->push_back(reinterpret_cast<ULONG_PTR>(name));
    return TRUE;
}

TEST(Resources, ManifestAsksForNoElevationAndNoCommonControlsSix)
{
    const Module module;
    ASSERT_NE(module.get(), nullptr);
    std::vector<ULONG_PTR> names;
    EnumResourceNamesW(module.get(), RT_MANIFEST, CollectName, reinterpret_cast<LONG_PTR>(&names));
    // Without any manifest the callback never runs and the list stays empty, so this comparison
    // catches a missing manifest as well as a second one.
    ASSERT_EQ(names, std::vector<ULONG_PTR>{1}) << "one manifest, the one the loader reads for a program";

    const auto bytes = ResourceBytes(module.get(), RT_MANIFEST, 1);
    const std::string manifest(bytes.begin(), bytes.end());
    SCOPED_TRACE(manifest);
    // The match ends at the first closing bracket, which confines the two attribute checks below
    // to this one element.
    const std::regex level(R"(<requestedExecutionLevel\s[^>]*>)");
    std::smatch element;
    ASSERT_TRUE(std::regex_search(manifest, element, level)) << "no requested execution level";
    const std::string attributes = element.str();
    // The leading whitespace makes the attribute name match as a whole word, and either kind of
    // quote is accepted.
    EXPECT_TRUE(std::regex_search(attributes, std::regex(R"(\slevel\s*=\s*["']asInvoker["'])")));
    EXPECT_TRUE(std::regex_search(attributes, std::regex(R"(\suiAccess\s*=\s*["']false["'])")));
    EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos) << "names the common controls";
    EXPECT_EQ(manifest.find("<dependency"), std::string::npos) << "names a dependency";
}

}  // namespace
