#include "calibration/calib_text.h"

#include "calibration/calib_record.h"
#include "calibration/intrinsics.h"

#include "libvyk/mat3.h"
#include "libvyk/mat4.h"
#include "libvyk/mem.h"
#include "libvyk/stream.h"
#include "libvyk/stream_file.h"
#include "libvyk/stream_memory.h"
#include "libvyk/vec.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMaxLine = 256;
// Text files larger than this are not calibration files; refusing them bounds every allocation.
constexpr int64_t kMaxFileBytes = 64 << 20;
// The shortest text one pair takes in a dump: "# 3d part\n0 0 0\n# 2d part\n0 0\n".
constexpr int64_t kMinPairBytes = 30;

// ---- writing ----------------------------------------------------------------------------------

// printf's "%e" / "%f" with six decimals, in the C locale whatever the process locale.
void append_number(std::string& out, double value, bool exponent)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
        exponent ? std::chars_format::scientific : std::chars_format::fixed, 6);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
    else
        out += "nan";
}

void append_numbers(std::string& out, const double* values, int n)
{
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        append_number(out, values[i], false);
    }
    out += '\n';
}

void append_mat3(std::string& out, const VykMat3& M)
{
    for (int i = 0; i < 3; ++i) {
        const double row[3] = { M.m[i], M.m[i + 3], M.m[i + 6] };
        append_numbers(out, row, 3);
    }
}

void append_camera(std::string& out, const VykMat3& K, const VykMat3& R, const VykVec3& t)
{
    out += "#A:\n";
    append_mat3(out, K);
    out += "#R:\n";
    append_mat3(out, R);
    out += "#t:\n";
    const double tv[3] = { t.x, t.y, t.z };
    append_numbers(out, tv, 3);
}

int write_file(const char* path, const std::string& text)
{
    if (!path)
        return 0;
    VykStream* stream = vyk_filestream_open_replace(path);
    if (!stream)
        return 0;
    if (vyk_stream_write(stream, text.data(), static_cast<int64_t>(text.size()))
        != static_cast<int64_t>(text.size())) {
        vyk_filestream_close(stream);
        return 0;
    }
    return vyk_filestream_commit(stream);
}

// ---- reading ----------------------------------------------------------------------------------

// The file's bytes, or false when it cannot be read or is too large to be a calibration file.
bool load_file(const char* path, std::string* out)
{
    if (!path)
        return false;
    VykStream* stream = vyk_filestream_open(path, 0);
    if (!stream)
        return false;
    std::string bytes;
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const int64_t got = vyk_stream_read(stream, chunk, sizeof(chunk));
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
        if (static_cast<int64_t>(bytes.size()) > kMaxFileBytes) {
            ok = false;
            break;
        }
    }
    vyk_filestream_close(stream);
    if (ok)
        *out = std::move(bytes);
    return ok;
}

// One line without its line end: 1, or 0 at the end of the stream, for a line longer than
// kMaxLine bytes or holding a 0 byte.
int raw_line(VykStream* stream, std::string* out)
{
    char buffer[kMaxLine + 3];
    const int64_t n = vyk_stream_read_line(stream, buffer, sizeof(buffer));
    if (n <= 0)
        return 0;
    int64_t length = n;
    if (buffer[length - 1] == '\n')
        --length;
    else if (n == static_cast<int64_t>(sizeof(buffer)) - 1)
        return 0;
    if (length > 0 && buffer[length - 1] == '\r')
        --length;
    if (length > kMaxLine || std::memchr(buffer, 0, static_cast<size_t>(length)))
        return 0;
    out->assign(buffer, static_cast<size_t>(length));
    return 1;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Exactly `count` finite numbers separated by blanks, nothing else but blanks.
bool parse_numbers(const std::string& line, double* out, int count)
{
    const char* p = line.data();
    const char* end = p + line.size();
    for (int i = 0; i < count; ++i) {
        while (p < end && is_blank(*p))
            ++p;
        if (p < end && *p == '+')
            ++p;
        double value;
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc() || !std::isfinite(value))
            return false;
        if (result.ptr < end && !is_blank(*result.ptr))
            return false;
        out[i] = value;
        p = result.ptr;
    }
    while (p < end && is_blank(*p))
        ++p;
    return p == end;
}

bool parse_count(const std::string& line, int64_t* out)
{
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && is_blank(*p))
        ++p;
    int64_t value;
    const auto result = std::from_chars(p, end, value);
    if (result.ec != std::errc())
        return false;
    p = result.ptr;
    while (p < end && is_blank(*p))
        ++p;
    if (p != end)
        return false;
    *out = value;
    return true;
}

bool read_header(VykStream* stream, const char* header)
{
    std::string line;
    return raw_line(stream, &line) && line == header;
}

bool read_values(VykStream* stream, double* out, int count)
{
    std::string line;
    return raw_line(stream, &line) && parse_numbers(line, out, count);
}

bool read_camera(VykStream* stream, VykMat3* K, VykMat3* R, VykVec3* t)
{
    double tv[3];
    if (!read_header(stream, "#A:") || !vyk_text_read_mat3(K, stream) || !read_header(stream, "#R:")
        || !vyk_text_read_mat3(R, stream) || !read_header(stream, "#t:") || !read_values(stream, tv, 3))
        return false;
    *t = { tv[0], tv[1], tv[2] };
    return true;
}

// Runs the parser over the file's bytes through a memory stream.
template <typename Parse> int parse_file(const char* path, Parse parse)
{
    std::string bytes;
    if (!load_file(path, &bytes))
        return 0;
    VykStream* stream = vyk_memstream_new(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!stream)
        return 0;
    const int result = parse(stream, static_cast<int64_t>(bytes.size())) ? 1 : 0;
    vyk_memstream_free(stream);
    return result;
}

} // namespace

int vyk_text_read_line(VykStream* stream, char* buffer)
{
    if (!stream || !buffer)
        return 0;
    std::string line;
    do {
        if (vyk_stream_error(stream) || !raw_line(stream, &line))
            return 0;
    } while (!line.empty() && line[0] == ';');
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return 1;
}

int vyk_text_read_number(VykStream* stream, double* out)
{
    if (!stream || !out)
        return 0;
    std::string line;
    for (;;) {
        if (!raw_line(stream, &line))
            return 0;
        size_t first = 0;
        while (first < line.size() && is_blank(line[first]))
            ++first;
        if (first == line.size() || line[first] == '#')
            continue;
        double value;
        if (!parse_numbers(line.substr(first), &value, 1))
            return 0;
        *out = value;
        return 1;
    }
}

int vyk_intrinsics_write_text(const VykIntrinsics* intrinsics, const char* path)
{
    if (!intrinsics)
        return 0;
    std::string text = "#\n# VYK Intrinsic Calibration Settings\n#\n\n";
    const char* const labels[6]
        = { "Focal length", "Center X", "Center Y", "Aspect Ratio", "Skew", "Radial distortion" };
    const double values[6] = { intrinsics->focal, intrinsics->centre_x, intrinsics->centre_y,
        intrinsics->aspect, intrinsics->skew, intrinsics->radial };
    for (int i = 0; i < 6; ++i) {
        text += "# ";
        text += labels[i];
        text += '\n';
        append_number(text, values[i], true);
        text += '\n';
    }
    return write_file(path, text);
}

int vyk_intrinsics_read_text(VykIntrinsics* intrinsics, const char* path)
{
    if (!intrinsics)
        return 0;
    VykIntrinsics read;
    vyk_intrinsics_init(&read);
    const int ok = parse_file(path, [&](VykStream* stream, int64_t) {
        double* fields[6]
            = { &read.focal, &read.centre_x, &read.centre_y, &read.aspect, &read.skew, &read.radial };
        for (double* field : fields)
            if (!vyk_text_read_number(stream, field))
                return false;
        return true;
    });
    if (ok)
        *intrinsics = read;
    return ok;
}

int vyk_text_write_mat3(const VykMat3* M, VykStream* stream)
{
    if (!M || !stream)
        return 0;
    std::string text;
    append_mat3(text, *M);
    return vyk_stream_write(stream, text.data(), static_cast<int64_t>(text.size()))
        == static_cast<int64_t>(text.size());
}

int vyk_text_read_mat3(VykMat3* M, VykStream* stream)
{
    if (!M || !stream)
        return 0;
    VykMat3 read;
    for (int i = 0; i < 3; ++i) {
        double row[3];
        if (!read_values(stream, row, 3))
            return 0;
        read.m[i] = row[0];
        read.m[i + 3] = row[1];
        read.m[i + 6] = row[2];
    }
    *M = read;
    return 1;
}

int vyk_calib_write_text(const VykCalib* calib, const char* path)
{
    if (!calib)
        return 0;
    VykMat3 K, R;
    VykVec3 t;
    vyk_calib_get_camera(calib, &K, &R, &t);
    std::string text;
    append_camera(text, K, R, t);
    text += "#n vertex pairs:\n";
    text += std::to_string(calib->pair_count);
    text += '\n';
    for (int i = 0; i < calib->pair_count; ++i) {
        const VykVec3& X = calib->pair_model[i];
        const VykVec2& p = calib->pair_image[i];
        text += "# 3d part\n";
        const double model[3] = { X.x, X.y, X.z };
        append_numbers(text, model, 3);
        text += "# 2d part\n";
        const double image[2] = { p.x, p.y };
        append_numbers(text, image, 2);
    }
    return write_file(path, text);
}

int vyk_calib_read_text(VykCalib* calib, const char* path)
{
    if (!calib)
        return 0;
    VykMat3 K, R;
    VykVec3 t;
    std::vector<VykVec2> image;
    std::vector<VykVec3> model;
    const int ok = parse_file(path, [&](VykStream* stream, int64_t size) {
        if (!read_camera(stream, &K, &R, &t) || !read_header(stream, "#n vertex pairs:"))
            return false;
        std::string line;
        int64_t n;
        if (!raw_line(stream, &line) || !parse_count(line, &n))
            return false;
        // Each pair needs kMinPairBytes of text: a count the rest of the file cannot hold is refused
        // before anything is allocated.
        const int64_t rest = size - vyk_stream_tell(stream);
        if (n < 0 || n > rest / kMinPairBytes)
            return false;
        image.resize(static_cast<size_t>(n));
        model.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            double X[3], p[2];
            if (!read_header(stream, "# 3d part") || !read_values(stream, X, 3)
                || !read_header(stream, "# 2d part") || !read_values(stream, p, 2))
                return false;
            model[static_cast<size_t>(i)] = { X[0], X[1], X[2] };
            image[static_cast<size_t>(i)] = { p[0], p[1] };
        }
        return true;
    });
    if (!ok)
        return 0;
    const int n = static_cast<int>(image.size());
    VykVec2* pair_image = nullptr;
    VykVec3* pair_model = nullptr;
    if (n > 0) {
        pair_image = static_cast<VykVec2*>(vyk_mem_alloc(sizeof(VykVec2) * static_cast<size_t>(n)));
        pair_model = static_cast<VykVec3*>(vyk_mem_alloc(sizeof(VykVec3) * static_cast<size_t>(n)));
        if (!pair_image || !pair_model) {
            vyk_mem_free(pair_image);
            vyk_mem_free(pair_model);
            return 0;
        }
        std::memcpy(pair_image, image.data(), sizeof(VykVec2) * static_cast<size_t>(n));
        std::memcpy(pair_model, model.data(), sizeof(VykVec3) * static_cast<size_t>(n));
    }
    vyk_mem_free(calib->pair_image);
    vyk_mem_free(calib->pair_model);
    calib->pair_image = pair_image;
    calib->pair_model = pair_model;
    calib->pair_count = n;
    vyk_calib_set_camera(calib, &K, &R, &t);
    return 1;
}

int vyk_camera_write_text(const char* path, const VykMat3* K, const VykMat3* R, const VykVec3* t)
{
    if (!K || !R || !t)
        return 0;
    std::string text;
    append_camera(text, *K, *R, *t);
    return write_file(path, text);
}

int vyk_camera_read_text(const char* path, VykMat3* K, VykMat3* R, VykVec3* t)
{
    if (!K || !R || !t)
        return 0;
    VykMat3 k, r;
    VykVec3 v;
    const int ok
        = parse_file(path, [&](VykStream* stream, int64_t) { return read_camera(stream, &k, &r, &v); });
    if (ok) {
        *K = k;
        *R = r;
        *t = v;
    }
    return ok;
}

void vyk_calib_pose_from_frame(
    VykMat4* out, const VykVec3* position, const VykVec3* direction, const VykVec3* right, const VykVec3* up)
{
    if (!out || !position || !direction || !right || !up)
        return;
    VykVec3 rows[3] = { *right, *up, *direction };
    for (VykVec3& row : rows)
        vyk_vec3_normalize(&row);
    vyk_vec3_negate(&rows[1]);
    vyk_vec3_negate(&rows[2]);
    vyk_mat4_identity(out);
    for (int r = 0; r < 3; ++r) {
        out->m[r] = rows[r].x;
        out->m[4 + r] = rows[r].y;
        out->m[8 + r] = rows[r].z;
        out->m[12 + r] = -vyk_vec3_dot(&rows[r], position);
    }
}

VykCalib* vyk_calib_read_camera_description(VykStream* stream)
{
    if (!stream)
        return nullptr;
    const int counts[8] = { 3, 3, 3, 3, 1, 2, 2, 1 };
    double values[8][3];
    char line[kMaxLine + 1];
    for (int i = 0; i < 8; ++i)
        if (!vyk_text_read_line(stream, line) || !parse_numbers(line, values[i], counts[i]))
            return nullptr;
    const double pixel_size = values[5][0];
    const double width = values[6][0], height = values[6][1];
    const double focal = values[7][0];
    if (!(pixel_size > 0.0) || !(width > 0.0) || !(height > 0.0))
        return nullptr;
    VykCalib* calib = vyk_calib_new();
    if (!calib)
        return nullptr;
    const VykVec2 centre { width / 2.0, height / 2.0 };
    VykMat3 K;
    vyk_calib_k_matrix(&K, focal / pixel_size, &centre);
    vyk_mat4_from_mat3(&calib->intrinsic, &K);
    const VykVec3 C { values[0][0], values[0][1], values[0][2] };
    const VykVec3 direction { values[1][0], values[1][1], values[1][2] };
    const VykVec3 right { values[2][0], values[2][1], values[2][2] };
    const VykVec3 up { values[3][0], values[3][1], values[3][2] };
    vyk_calib_pose_from_frame(&calib->pose, &C, &direction, &right, &up);
    calib->mean_error = 0.0;
    calib->calibrated = 1;
    return calib;
}
