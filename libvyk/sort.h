// In-place sorting of ints and doubles, and selection of the k-th smallest int or byte.
//
// Pure functions over the caller's arrays; safe from any thread on distinct arrays.
#pragma once

void vyk_sort_ints(int n, int* values);
// Sorts values[first..last] (inclusive) ascending.
void vyk_quicksort_ints(int* values, int first, int last);
void vyk_sort_doubles(int n, double* values);
// -1, 0 or 1; usable with qsort.
int vyk_compare_doubles(const void* a, const void* b);
// The k-th smallest (k from 0) of the n values, reordering them: afterwards values[k] holds it,
// nothing before it is greater and nothing after it is smaller. Requires 0 <= k < n.
int vyk_select_ints(int k, int n, int* values);
unsigned char vyk_select_bytes(int k, int n, unsigned char* values);
