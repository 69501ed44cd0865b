/*
 * Answers machine and system queries from Linux sources. CPUID gives processor features, the
 * affinity mask gives the processor count, uname and os-release give the system description, and
 * sysinfo, /proc/meminfo, /proc/self/statm and the address-space limit give memory. The CPUID
 * result is probed once and cached in a function-local static that vyk_cpu_probe and
 * vyk_cpu_has_feature both read. The other queries read fresh values on each call. Text files go
 * through read_small_file with a byte cap, and an unreadable file gives empty text, which the
 * parsers turn into an empty string or zero.
 */
#include "libvyk/sysinfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sched.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VYK_HAVE_CPUID 1
#endif

namespace {

struct CpuFeatures {
    int probe = 0; // -1: no usable CPUID; 1: probed
    unsigned standard = 0; // EDX of function 1
    unsigned extended = 0; // EDX of function 0x80000001
};

CpuFeatures probe_cpu()
{
    CpuFeatures features;
#ifdef VYK_HAVE_CPUID
    unsigned a, b, c, d;
    const unsigned highest = __get_cpuid_max(0, nullptr);
    features.probe = 1;
    // With no standard functions, probe stays 1 and both words stay 0, so every feature reports 0.
    if (highest == 0)
        return features;
    if (__get_cpuid(1, &a, &b, &c, &d))
        features.standard = d;
    // The extended leaf is queried only when the highest extended function reaches it; otherwise
    // extended stays 0.
    if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d))
        features.extended = d;
#else
    features.probe = -1;
#endif
    return features;
}

// The probe runs once per process; the static's initialisation is thread-safe.
const CpuFeatures& cpu_features()
{
    static const CpuFeatures features = probe_cpu();
    return features;
}

bool bit(unsigned word, int index)
{
    // Example: word 0x00800000 with index 23 gives true.
    return (word >> index) & 1u;
}

// Reads a small text file whole; at most limit bytes.
std::string read_small_file(const char* path, size_t limit)
{
    std::string text;
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    // The last chunk is cut so the text never passes limit; the loop ends at the limit, at end of
    // file or on a read error.
    while (text.size() < limit && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, std::min(got, limit - text.size()));
    std::fclose(file);
    return text;
}

// The value of KEY=VALUE in os-release form: quotes removed, backslash escapes resolved.
std::string os_release_value(const std::string& text, const char* key)
{
    const size_t key_length = std::strlen(key);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // The key must match in full and be followed by '=', so the key NAME does not match a
        // PRETTY_NAME line. The first matching line wins.
        if (line.size() <= key_length || line.compare(0, key_length, key) != 0 || line[key_length] != '=')
            continue;
        std::string raw = line.substr(key_length + 1);
        std::string value;
        char quote = 0;
        size_t i = 0;
        if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
            quote = raw[0];
            i = 1;
        }
        // An opening quote ends the value at its match, or at the line's end when unclosed.
        // Outside single quotes a backslash keeps the next character: NAME="a \"b\"" gives a "b".
        for (; i < raw.size(); ++i) {
            const char ch = raw[i];
            if (quote && ch == quote)
                break;
            if (ch == '\\' && quote != '\'' && i + 1 < raw.size())
                value += raw[++i];
            else
                value += ch;
        }
        return value;
    }
    return {};
}

// Appends addition to the zero-terminated text of capacity bytes, cutting at a UTF-8 character start.
void append_text(char* text, size_t capacity, const std::string& addition)
{
    size_t length = std::strlen(text);
    // One byte stays for the terminator; this needs text already shorter than capacity.
    size_t room = capacity - 1 - length;
    size_t take = std::min(room, addition.size());
    // When cut, steps back over continuation bytes (10xxxxxx) so the cut falls before a character
    // start: room 3 and addition "ab" followed by a two-byte character gives take 2.
    if (take < addition.size())
        while (take > 0 && (static_cast<unsigned char>(addition[take]) & 0xC0) == 0x80)
            --take;
    std::memcpy(text + length, addition.data(), take);
    text[length + take] = '\0';
}

uint64_t meminfo_bytes(const std::string& text, const char* key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return 0;
    // meminfo values are in kB, and strtoull skips the padding after the key: "MemAvailable:
    // 2048 kB" gives 2097152 bytes. A missing key gives 0.
    return std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10) * 1024u;
}

} // namespace

int vyk_cpu_count(void)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only processors this process may use. The online count and then 1
    // are the fallbacks.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int vyk_cpu_probe(void)
{
    return cpu_features().probe;
}

int vyk_cpu_has_feature(int feature)
{
    const CpuFeatures& f = cpu_features();
    if (f.probe < 0)
        return 0;
    switch (feature) {
    case 0:
        return bit(f.standard, 23);
    case 1:
        return bit(f.standard, 25) || bit(f.extended, 22);
    case 2:
        return bit(f.extended, 31);
    case 3:
        return bit(f.extended, 30);
    case 4:
        return bit(f.standard, 25);
    case 5:
        return bit(f.extended, 22);
    case 6:
        // Every x86-64 Linux kernel saves the SSE state, so present means usable.
        return bit(f.standard, 25);
    default:
        return 0;
    }
}

int vyk_os_describe(VykOsInfo* info)
{
    if (!info)
        return 0;
    std::memset(info, 0, sizeof *info);
    utsname names;
    if (uname(&names) != 0)
        return 0;
    int numbers[3] = { 0, 0, 0 };
    const char* p = names.release;
    // Takes up to three dot-separated leading numbers from the release: "6.1.0-13" gives 6, 1 and
    // 0. Parsing stops at a non-digit or a missing dot, and the remaining numbers stay 0.
    for (int i = 0; i < 3 && *p; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            break;
        numbers[i] = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
        if (*p == '.')
            ++p;
        else
            break;
    }
    info->major = numbers[0];
    info->minor = numbers[1];
    info->build = numbers[2];

    std::string release = read_small_file("/etc/os-release", 65536);
    // The second path is read only when the first gives no text.
    if (release.empty())
        release = read_small_file("/usr/lib/os-release", 65536);
    std::string name = os_release_value(release, "PRETTY_NAME");
    if (name.empty())
        name = os_release_value(release, "NAME");
    if (!name.empty())
        append_text(info->text, sizeof info->text, name + " ");
    // The kernel part always follows the distribution name and is the first text cut when the
    // buffer is full.
    append_text(info->text, sizeof info->text,
        std::string(names.sysname) + " " + names.release + " (" + names.machine + ")");
    return 1;
}

int vyk_memory_status(VykMemStatus* status)
{
    if (!status)
        return 0;
    struct sysinfo system;
    if (sysinfo(&system) != 0)
        return 0;
    // A mem_unit of 0 is taken as 1.
    const uint64_t unit = system.mem_unit ? system.mem_unit : 1;
    status->total_physical = static_cast<uint64_t>(system.totalram) * unit;
    const std::string meminfo = read_small_file("/proc/meminfo", 65536);
    status->available_physical = meminfo_bytes(meminfo, "MemAvailable:");
    // Free plus buffer memory stands in when MemAvailable is absent or /proc/meminfo is
    // unreadable.
    if (status->available_physical == 0)
        status->available_physical = static_cast<uint64_t>(system.freeram + system.bufferram) * unit;
    status->total_page_file = static_cast<uint64_t>(system.totalswap) * unit;
    status->available_page_file = static_cast<uint64_t>(system.freeswap) * unit;

    // The process's address space: its limit, else the 47-bit user half of x86-64.
    uint64_t total_virtual = uint64_t(1) << 47;
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        total_virtual = std::min<uint64_t>(total_virtual, limit.rlim_cur);
    uint64_t used_virtual = 0;
    const std::string statm = read_small_file("/proc/self/statm", 4096);
    const long page = sysconf(_SC_PAGESIZE);
    if (!statm.empty() && page > 0)
        used_virtual = std::strtoull(statm.c_str(), nullptr, 10) * static_cast<uint64_t>(page);
    status->total_virtual = total_virtual;
    // Clamped at 0 when the use already reaches the limit.
    status->available_virtual = total_virtual > used_virtual ? total_virtual - used_virtual : 0;
    return 1;
}
