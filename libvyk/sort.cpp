/*
 * Sorts int arrays in place with a quicksort that recurses on one side and loops on the other,
 * sorts doubles through qsort with a three-way comparator, and selects the k-th smallest int or
 * byte with one shared partitioning template. vyk_sort_ints, vyk_sort_doubles and both selectors
 * reject a null array or bad counts before touching it.
 */
#include "libvyk/sort.h"

#include <cstdlib>
#include <utility>

namespace {

// Partition-exchange selection; a[l] and a[r] bound the inner scans, so they need no index checks.
template <class T> T select_kth(int k, int n, T* a)
{
    // l and r bound the part that still holds index k; each pass narrows them to one side of the
    // pivot it places.
    int l = 0;
    int r = n - 1;
    for (;;) {
        // One or two elements are left: ordering a pair puts a[k] in place.
        if (r <= l + 1) {
            if (r == l + 1 && a[r] < a[l])
                std::swap(a[l], a[r]);
            return a[k];
        }
        // Median of three: afterwards a[l] <= a[l+1] <= a[r], so a[l+1] is the pivot and the outer
        // two stop both inner scans.
        std::swap(a[(l + r) / 2], a[l + 1]);
        if (a[l] > a[r])
            std::swap(a[l], a[r]);
        if (a[l + 1] > a[r])
            std::swap(a[l + 1], a[r]);
        if (a[l] > a[l + 1])
            std::swap(a[l], a[l + 1]);
        const T p = a[l + 1];
        int i = l + 1;
        int j = r;
        for (;;) {
            do
                ++i;
            while (a[i] < p);
            do
                --j;
            while (a[j] > p);
            if (j < i)
                break;
            std::swap(a[i], a[j]);
        }
        a[l + 1] = a[j];
        a[j] = p;
        // When j equals k both limits move past k, so the next pass returns a[k].
        if (j >= k)
            r = j - 1;
        if (j <= k)
            l = i;
    }
}

} // namespace

void vyk_quicksort_ints(int* a, int lo, int hi)
{
    // Recursing into the smaller part and looping on the larger keeps the stack logarithmic.
    while (lo < hi) {
        // The sum is taken in long long so that lo + hi cannot overflow int.
        const int pivot = a[static_cast<int>((static_cast<long long>(lo) + hi) / 2)];
        int i = lo;
        int j = hi;
        do {
            while (a[i] < pivot)
                ++i;
            while (a[j] > pivot)
                --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Now lo..j hold values <= pivot and i..hi values >= pivot; for {3,1,2} the first pass
        // gives {1,3,2} with j = 0 and i = 1.
        if (j - lo < hi - i) {
            if (lo < j)
                vyk_quicksort_ints(a, lo, j);
            lo = i;
        } else {
            if (i < hi)
                vyk_quicksort_ints(a, i, hi);
            hi = j;
        }
    }
}

void vyk_sort_ints(int n, int* values)
{
    if (values && n > 1)
        vyk_quicksort_ints(values, 0, n - 1);
}

int vyk_compare_doubles(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

void vyk_sort_doubles(int n, double* values)
{
    if (values && n > 1)
        std::qsort(values, static_cast<size_t>(n), sizeof(double), vyk_compare_doubles);
}

int vyk_select_ints(int k, int n, int* values)
{
    // Invalid arguments give 0, which a caller cannot tell apart from a selected 0.
    if (!values || n <= 0 || k < 0 || k >= n)
        return 0;
    return select_kth(k, n, values);
}

unsigned char vyk_select_bytes(int k, int n, unsigned char* values)
{
    if (!values || n <= 0 || k < 0 || k >= n)
        return 0;
    return select_kth(k, n, values);
}
