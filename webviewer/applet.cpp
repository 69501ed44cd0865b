#include "webviewer/applet.h"

#include "libvyk/debug.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"
#include "libvyk/ustring.h"

#include <string>

namespace {

constexpr int kTextBytes = 1000; // 999 bytes and the terminator

// The UTF-8 form of at most 999 bytes, HTML-escaped.
std::string html_text(const VykString* text)
{
    char buffer[kTextBytes];
    buffer[0] = 0;
    if (text)
        vyk_string_to_utf8(text, kTextBytes, buffer);
    std::string out;
    for (const char* p = buffer; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

std::string latin1(const VykString* text)
{
    char buffer[kTextBytes];
    buffer[0] = 0;
    if (text)
        vyk_string_to_latin1(text, kTextBytes, buffer);
    return buffer;
}

int find_index(const VfkApplet* applet, const VykString* name)
{
    if (!applet || !name)
        return -1;
    for (int i = 0; i < applet->param_count; ++i)
        if (vyk_string_equal(applet->params[i].name, name))
            return i;
    return -1;
}

// Copies up to count bytes (all that remain for count < 0); 0 when the page refuses a write.
int copy_bytes(VykStream* from, VykStream* to, int64_t count)
{
    uint8_t buffer[4096];
    while (count != 0) {
        const int64_t want = count < 0 ? int64_t(sizeof buffer) : std::min<int64_t>(count, sizeof buffer);
        const int64_t got = vyk_stream_read(from, buffer, want);
        if (got <= 0)
            return 1;
        if (to && vyk_stream_write(to, buffer, got) != got)
            return 0;
        if (count > 0)
            count -= got;
    }
    return 1;
}

} // namespace

VfkApplet* vfk_applet_new(void)
{
    VfkApplet* a = static_cast<VfkApplet*>(vyk_mem_calloc(sizeof(VfkApplet)));
    if (!a)
        return nullptr;
    a->name = vyk_string_new();
    a->archive = vyk_string_new();
    a->code = vyk_string_new();
    a->params = static_cast<VfkAppletParam*>(vyk_mem_calloc(sizeof(VfkAppletParam)));
    a->param_capacity = 1;
    a->width = 320;
    a->height = 240;
    if (!a->name || !a->archive || !a->code || !a->params) {
        vfk_applet_free(a);
        return nullptr;
    }
    return a;
}

void vfk_applet_free(VfkApplet* applet)
{
    if (!applet)
        return;
    vfk_applet_clear_params(applet);
    vyk_mem_free(applet->params);
    vyk_string_free(applet->name);
    vyk_string_free(applet->archive);
    vyk_string_free(applet->code);
    vyk_mem_free(applet);
}

void vfk_applet_clear_params(VfkApplet* applet)
{
    if (!applet)
        return;
    for (int i = 0; i < applet->param_count; ++i) {
        vyk_string_free(applet->params[i].name);
        vyk_string_free(applet->params[i].value);
    }
    applet->param_count = 0;
}

const VykString* vfk_applet_find_param(const VfkApplet* applet, const VykString* name)
{
    const int i = find_index(applet, name);
    return i < 0 ? nullptr : applet->params[i].value;
}

int vfk_applet_get_param(const VfkApplet* applet, const VykString* name, VykString* value)
{
    const VykString* found = vfk_applet_find_param(applet, name);
    if (!found)
        return 0;
    if (value)
        vyk_string_assign(value, found);
    return 1;
}

int vfk_applet_set_param(VfkApplet* applet, const VykString* name, const VykString* value)
{
    if (!applet || !name || !value)
        return 0;
    const int i = find_index(applet, name);
    if (i >= 0) {
        vyk_string_assign(applet->params[i].value, value);
        return 1;
    }
    if (applet->param_count == applet->param_capacity) {
        const int capacity = applet->param_capacity * 2;
        void* grown = vyk_mem_realloc(applet->params, static_cast<size_t>(capacity) * sizeof(VfkAppletParam));
        if (!grown)
            return 0;
        applet->params = static_cast<VfkAppletParam*>(grown);
        applet->param_capacity = capacity;
    }
    VykString* n = vyk_string_dup(name);
    VykString* v = vyk_string_dup(value);
    if (!n || !v) {
        vyk_string_free(n);
        vyk_string_free(v);
        return 0;
    }
    applet->params[applet->param_count++] = { n, v };
    return 1;
}

int vfk_applet_remove_param(VfkApplet* applet, const VykString* name)
{
    const int i = find_index(applet, name);
    if (i < 0)
        return 0;
    vyk_string_free(applet->params[i].name);
    vyk_string_free(applet->params[i].value);
    for (int k = i + 1; k < applet->param_count; ++k)
        applet->params[k - 1] = applet->params[k];
    --applet->param_count;
    return 1;
}

int vfk_applet_write(const VfkApplet* applet, VykStream* page_template, VykStream* page)
{
    if (!applet || !page_template || !page)
        return 0;
    const int64_t start = applet->s_offs > 0 ? applet->s_offs : 0;
    if (!copy_bytes(page_template, page, start))
        return 0;
    std::string tag = "<applet name=\"" + html_text(applet->name) + "\"";
    tag += " archive=\"" + html_text(applet->archive) + "\"";
    tag += " code=\"" + html_text(applet->code) + "\" width=\"" + std::to_string(applet->width) + "\" height=\""
        + std::to_string(applet->height) + "\">\n";
    for (int i = 0; i < applet->param_count; ++i) {
        tag += "<param name=\"" + html_text(applet->params[i].name) + "\"";
        tag += " value=\"" + html_text(applet->params[i].value) + "\">\n";
    }
    tag += "</applet>\n";
    if (vyk_stream_write(page, tag.data(), static_cast<int64_t>(tag.size())) != static_cast<int64_t>(tag.size()))
        return 0;
    if (applet->e_offs > start && !copy_bytes(page_template, nullptr, applet->e_offs - start))
        return 0;
    return copy_bytes(page_template, page, -1);
}

void vfk_applet_dump(const VfkApplet* applet)
{
    if (!applet)
        return;
    vyk_debug_print("VfkApplet:\n");
    vyk_debug_print("   name: %s\n", latin1(applet->name).c_str());
    vyk_debug_print("archive: %s\n", latin1(applet->archive).c_str());
    vyk_debug_print("   code: %s\n", latin1(applet->code).c_str());
    vyk_debug_print("  width: %d\n", applet->width);
    vyk_debug_print(" height: %d\n", applet->height);
    vyk_debug_print(" s_offs: 0x%X\n", static_cast<unsigned>(applet->s_offs));
    vyk_debug_print(" e_offs: 0x%X\n", static_cast<unsigned>(applet->e_offs));
    vyk_debug_print(" params:\n");
    for (int i = 0; i < applet->param_count; ++i) {
        vyk_debug_print("   \"%s\" = ", latin1(applet->params[i].name).c_str());
        vyk_debug_print("\"%s\"\n", latin1(applet->params[i].value).c_str());
    }
    vyk_debug_print("\n\n");
}
