/*
 * Turns the symbol names used by views into ligature text, and registers the font that draws that
 * text. One constant hash, built on first use, answers glyph, contains and names, while the font
 * family is loaded on first request and then kept. SymbolGlyph sits on top: setting its name looks
 * the glyph up and stores it, so later reads just return the stored string. A view needs both
 * halves, since the same text drawn in an ordinary font shows as a plain word.
 */
#include "Symbols.h"

#include <QFontDatabase>
#include <QHash>

namespace {

// The icon font draws a glyph for the ligature of its icon's name.
const QHash<QString, QString> &table()
{
    // Keys are symbol names and values are ligatures, and the two sets overlap, so a result must
    // not be looked up again: star.fill gives star, but star as a key gives star_border. Several
    // keys may share a value, as doc and doc.fill do with description, so the table can't be
    // reversed. If a key were listed twice, the later entry would win.
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("terminal"), QStringLiteral("terminal")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("call_split")},
        {QStringLiteral("doc"), QStringLiteral("description")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy")},
        {QStringLiteral("safari"), QStringLiteral("explore")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("minus.circle"), QStringLiteral("remove_circle_outline")},
        {QStringLiteral("play.fill"), QStringLiteral("play_arrow")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("north_east")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("forum")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("sidebar.left"), QStringLiteral("view_sidebar")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("more_horiz")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("account_circle")},
        {QStringLiteral("command"), QStringLiteral("keyboard")},
        {QStringLiteral("cylinder.split.1x2"), QStringLiteral("storage")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("lock"), QStringLiteral("lock")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("note.text"), QStringLiteral("notes")},
        // The sidebar.
        {QStringLiteral("folder.badge.plus"), QStringLiteral("create_new_folder")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("grid_view")},
        {QStringLiteral("play.circle"), QStringLiteral("play_circle_outline")},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("device_hub")},
        {QStringLiteral("person.2"), QStringLiteral("people")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("swap_vert")},
        {QStringLiteral("moon.fill"), QStringLiteral("brightness_2")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("brightness_medium")},
        {QStringLiteral("star"), QStringLiteral("star_border")},
        {QStringLiteral("star.fill"), QStringLiteral("star")},
        {QStringLiteral("stop.fill"), QStringLiteral("stop")},
        // The AI tools.
        {QStringLiteral("sparkle"), QStringLiteral("auto_awesome")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("forum")},
        // The add sheet.
        {QStringLiteral("circle.dotted"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("hand.point.up.left"), QStringLiteral("touch_app")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("report_problem")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        // The tray panel.
        {QStringLiteral("cup.and.saucer"), QStringLiteral("local_cafe")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("local_cafe")},
        {QStringLiteral("power"), QStringLiteral("power_settings_new")},
        // The shortcut settings.
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("undo")},
        // The output pane.
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("find_in_page")},
        {QStringLiteral("chevron.up"), QStringLiteral("expand_less")},
        {QStringLiteral("chevron.down"), QStringLiteral("expand_more")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        // The page's controls (chevron.down above too).
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("share")},
        // The overview's banners and tiles, and the project editor.
        {QStringLiteral("xmark.octagon.fill"), QStringLiteral("report")},
        {QStringLiteral("key"), QStringLiteral("vpn_key")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error")},
        {QStringLiteral("pencil"), QStringLiteral("edit")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("text.bubble"), QStringLiteral("chat_bubble_outline")},
        // The action bars and their menus.
        {QStringLiteral("sparkles"), QStringLiteral("auto_awesome")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("iphone"), QStringLiteral("smartphone")},
        {QStringLiteral("iphone.radiowaves.left.and.right"), QStringLiteral("phonelink_ring")},
        {QStringLiteral("curlybraces"), QStringLiteral("data_object")},
        {QStringLiteral("ellipsis"), QStringLiteral("more_horiz")},
        {QStringLiteral("dock.rectangle"), QStringLiteral("apps")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("number"), QStringLiteral("tag")},
        {QStringLiteral("trash"), QStringLiteral("delete")},
        {QStringLiteral("plus.bubble"), QStringLiteral("add_comment")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("move_to_inbox")},
        // My Network.
        {QStringLiteral("person.badge.plus"), QStringLiteral("person_add")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        // The sharing pause banner.
        {QStringLiteral("pause.circle.fill"), QStringLiteral("pause_circle_filled")},
        // The connection page.
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("person.badge.minus"), QStringLiteral("person_remove")},
        {QStringLiteral("person.fill.xmark"), QStringLiteral("person_off")},
        // The gallery's cards, tiles and rows.
        {QStringLiteral("circle.fill"), QStringLiteral("circle")},
        {QStringLiteral("doc.fill"), QStringLiteral("description")},
        {QStringLiteral("exclamationmark"), QStringLiteral("priority_high")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("globe"), QStringLiteral("public")},
        {QStringLiteral("square.grid.3x3"), QStringLiteral("apps")},
        {QStringLiteral("rectangle.grid.2x2"), QStringLiteral("view_module")},
        {QStringLiteral("list.bullet"), QStringLiteral("format_list_bulleted")},
        // The phone share's popover and the devices it names.
        {QStringLiteral("wifi.exclamationmark"), QStringLiteral("wifi_off")},
        {QStringLiteral("ipad"), QStringLiteral("tablet_mac")},
        {QStringLiteral("candybarphone"), QStringLiteral("phone_android")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("laptop")},
        {QStringLiteral("display"), QStringLiteral("desktop_windows")},
        // The share sheet's reach warning and its ways of sending an invite.
        {QStringLiteral("envelope"), QStringLiteral("mail")},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("gpp_maybe")},
        {QStringLiteral("message"), QStringLiteral("chat")},
    };
    // The static hash outlives the call, so callers can share it by reference without copying it.
    return glyphs;
}

// Returns the family name the font file itself reports, so views ask for the name under which Qt
// registered it.
QString loadFont()
{
    // The font database needs the application object to exist. A failed load is reported as -1,
    // not as an exception.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    // A failed load and a font that reports no family both end as an empty list, so one check
    // below covers the two cases.
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    // The fallback name still finds the font where the system has it installed. Elsewhere Qt picks
    // a substitute, and icons may then show as words.
    return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
}

}

Symbols::Symbols(QObject *parent)
    : QObject(parent)
{
}

QString Symbols::fontFamily()
{
    // loadFont runs once, so the file isn't registered again on each call. A fallback name from a
    // failed first call is kept too and not retried, so the first call has to come after the
    // application object is made.
    static const QString family = loadFont();
    return family;
}

QString Symbols::glyph(const QString &name)
{
    // The match is exact, including case and dots: folder.fill gives folder, while Folder gives
    // help_outline. An empty name isn't in the table either, so it draws the question mark here,
    // unlike in SymbolGlyph.
    return table().value(name, QStringLiteral("help_outline"));
}

bool Symbols::contains(const QString &name)
{
    // Lets a caller tell an unknown name from a known one without comparing the glyph with the
    // fallback.
    return table().contains(name);
}

QStringList Symbols::names()
{
    // The order is the hash's own and may differ from run to run, so sort the list before showing
    // it or comparing it with another.
    return table().keys();
}

SymbolGlyph::SymbolGlyph(QObject *parent) : QObject(parent) {}

void SymbolGlyph::setName(const QString &name)
{
    // Setting the same name again is silent. A null and an empty string compare equal, so giving a
    // new object an empty name emits nothing.
    if (m_name == name)
        return;
    m_name = name;
    // An empty name has to skip the lookup, which would answer with the question mark glyph.
    m_glyph = name.isEmpty() ? QString() : Symbols::glyph(name);
    // Both properties notify through this one signal, so it comes after both members are set; a
    // binding that reads glyph during the signal then gets the new one. Going from lock to
    // lock.fill emits too, though the glyph stays lock.
    emit nameChanged();
}
