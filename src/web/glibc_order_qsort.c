/* qsort as the desktop programs' C library (glibc 2.36, Debian 12) sorts for arrays of any size
   a face fit makes: a top-down merge sort that splits at n / 2 and, comparing left with right,
   takes the left item unless the comparison is above 0. libimagequant sorts with comparisons that
   never call two items equal, so the order of equal keys follows from the order of the calls;
   with the web C library's own qsort, the same picture would quantize to other colours. This
   definition stands in for the C library's in the web build. */
#include <stdlib.h>
#include <stdint.h>
#include <string.h>

typedef int (*Compare)(const void*, const void*);

static void MergeSort(char* items, char* scratch, size_t count, size_t size, Compare compare) {
  if (count <= 1) return;
  const size_t leftCount = count / 2;
  char* left = items;
  char* right = items + leftCount * size;
  MergeSort(left, scratch, leftCount, size, compare);
  MergeSort(right, scratch, count - leftCount, size, compare);

  size_t leftLeft = leftCount, rightLeft = count - leftCount;
  char* out = scratch;
  while (leftLeft > 0 && rightLeft > 0) {
    if (compare(left, right) <= 0) {
      memcpy(out, left, size);
      left += size;
      --leftLeft;
    } else {
      memcpy(out, right, size);
      right += size;
      --rightLeft;
    }
    out += size;
  }
  /* What is left of the right half is in place already. */
  memcpy(out, left, leftLeft * size);
  memcpy(items, scratch, (count - rightLeft) * size);
}

void qsort(void* base, size_t count, size_t size, Compare compare) {
  if (count <= 1 || size == 0) return;
  if (count > SIZE_MAX / size) abort();
  char* scratch = malloc(count * size);
  if (scratch == NULL) abort();
  MergeSort(base, scratch, count, size, compare);
  free(scratch);
}
