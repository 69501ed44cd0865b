// Plain value records of the vector, matrix and quaternion math.
//
// Every record is a fixed set of doubles with no ownership; the operations live in vec2.h, vec.h,
// mat3.h, mat4.h and quat.h. Matrices are stored by columns: element (row r, column c) sits at
// index 3c + r of a VykMat3 and 4c + r of a VykMat4 (the order OpenGL expects, so m can be handed
// to glLoadMatrixd as it is). A pointer to two consecutive doubles serves as a VykVec2, so arrays of
// points are packed pairs.
#pragma once

struct VykVec2 {
    double x, y;
};

struct VykVec3 {
    double x, y, z;
};

// Homogeneous points and the rows and columns of 4x4 matrices; x, y, z share VykVec3's layout.
struct VykVec4 {
    double x, y, z, w;
};

// Vector part first, scalar last; the identity is (0, 0, 0, 1).
struct VykQuat {
    double x, y, z, w;
};

struct VykMat3 {
    double m[9];
};

// The translation of an affine matrix is in m[12], m[13], m[14].
struct VykMat4 {
    double m[16];
};
