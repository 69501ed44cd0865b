// The applet page writer: copies an HTML page template and puts an applet tag (name, archive,
// class, size and parameters) in place of the template's bytes from s_offs up to e_offs.
//
// Texts are written as UTF-8 (at most 999 bytes each) with the characters &, <, > and " escaped
// for HTML. Parameter names compare as whole texts.
//
// Ownership: the applet owns its texts and pairs; the set and get functions copy. The streams are
// the caller's. No shared state; one thread uses an applet at a time.
#pragma once

struct VykStream;
struct VykString;

struct VfkAppletParam {
    VykString* name;
    VykString* value;
};

struct VfkApplet {
    VykString* name;
    VykString* archive;
    VykString* code; // the applet's class
    int width; // 320
    int height; // 240
    VfkAppletParam* params; // param_count pairs in order
    int param_count;
    int param_capacity; // 1 at creation
    int s_offs; // where the tag goes
    int e_offs; // where copying resumes
};

// Null when out of memory.
VfkApplet* vfk_applet_new(void);
void vfk_applet_free(VfkApplet* applet);
void vfk_applet_clear_params(VfkApplet* applet);
// The value of the first pair of that name, or null.
const VykString* vfk_applet_find_param(const VfkApplet* applet, const VykString* name);
// Copies the found value into value: 1, or 0 when there is none.
int vfk_applet_get_param(const VfkApplet* applet, const VykString* name, VykString* value);
// Replaces the value of the first pair of that name in place, or appends a new pair. 0 when out
// of memory.
int vfk_applet_set_param(VfkApplet* applet, const VykString* name, const VykString* value);
// Removes the first pair of that name; 0 when there was none.
int vfk_applet_remove_param(VfkApplet* applet, const VykString* name);
// Template bytes 0 to s_offs - 1, the tag, then the template from e_offs (or from where the tag
// went when e_offs lies before it) to its end. 1 when every byte was written.
int vfk_applet_write(const VfkApplet* applet, VykStream* page_template, VykStream* page);
// The record on the debug output.
void vfk_applet_dump(const VfkApplet* applet);
