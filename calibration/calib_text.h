// Plain-text files of the calibration: the intrinsics settings file, the text dump of a
// calibration record (matrices and point pairs), the camera file (matrices only) and the
// line-oriented camera description from which a calibrated record is built.
//
// Numbers are written and read in the C locale whatever the process locale ("%e" / "%f" with six
// decimals), so a file reads the same everywhere. Readers are outside input: every number is
// checked (a finite value and nothing but blanks after it), lines are limited to 256 bytes, the
// pair count is bounded by what the rest of the file can hold, and a malformed file is refused
// with the record left as it was. Writers go through a temporary file renamed over the target
// only when everything was written.
//
// Ownership: vyk_calib_read_camera_description returns a record freed with vyk_calib_free.
// Nothing keeps state; distinct records and files may be used on several threads at once.
#pragma once

#include "libvyk/math_types.h"

struct VykCalib;
struct VykIntrinsics;
struct VykStream;

// Settings file of focal, centre x, centre y, aspect, skew and radial; 1 when written.
int vyk_intrinsics_write_text(const VykIntrinsics* intrinsics, const char* path);
// 1 when all six values were read; the record then holds them (pixel_size and anything not stored
// take the defaults of vyk_intrinsics_init). 0 leaves the record unchanged.
int vyk_intrinsics_read_text(VykIntrinsics* intrinsics, const char* path);
// The next number on a line of its own, skipping blank lines and lines whose first non-blank
// character is '#'; 1 when a finite number followed only by blanks was read.
int vyk_text_read_number(VykStream* stream, double* out);

// Dump of the intrinsic block, rotation, translation and pairs; 1 when written (0 also when the
// file cannot be opened).
int vyk_calib_write_text(const VykCalib* calib, const char* path);
// Reads a dump: intrinsic block, pose and pairs are replaced, calibrated and the rest stay. 1 when
// the whole file was read; 0 leaves the record unchanged.
int vyk_calib_read_text(VykCalib* calib, const char* path);
// Three row lines "%f %f %f" (row i holds elements i, i + 3, i + 6 of the matrix by columns).
int vyk_text_write_mat3(const VykMat3* M, VykStream* stream);
// 1 when three lines of three numbers were read; M is written only then.
int vyk_text_read_mat3(VykMat3* M, VykStream* stream);

// Camera file: the "#A:", "#R:" and "#t:" parts of the dump.
int vyk_camera_write_text(const char* path, const VykMat3* K, const VykMat3* R, const VykVec3* t);
// 1 when read; K, R and t are written only then.
int vyk_camera_read_text(const char* path, VykMat3* K, VykMat3* R, VykVec3* t);

// Camera description: eight value lines (position; viewing direction; right; up; an unused value;
// pixel size and an unused value; image width and height; focal length in the unit of the pixel
// size), comment lines starting with ';' skipped. A calibrated record, or null when the text is
// malformed (also for a pixel size or image size that is not positive).
VykCalib* vyk_calib_read_camera_description(VykStream* stream);
// Rows of the rotation: right, -up, -direction (each normalised); translation -(row . C).
void vyk_calib_pose_from_frame(
    VykMat4* out, const VykVec3* position, const VykVec3* direction, const VykVec3* right, const VykVec3* up);
// The next line that does not start with ';' (at most 256 bytes, without its line end) into
// buffer (257 bytes); 0 at the end of the stream, on a stream error or for a longer line.
int vyk_text_read_line(VykStream* stream, char* buffer);
