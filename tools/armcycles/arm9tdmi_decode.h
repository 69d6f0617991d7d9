/*
 * arm9tdmi_decode.h - the ARM9TDMI core's cost class of one ARM-state instruction, from its
 * encoding alone: what it costs when it runs, which registers it reads early enough to wait for
 * a load, which it writes. No memory, no caches: those are timed when the instruction runs.
 */
#ifndef ARM9TDMI_DECODE_H
#define ARM9TDMI_DECODE_H

#include <stdbool.h>
#include <stdint.h>

/* The multiplier's early termination when its operand is not known: the full-length multiply,
   an upper bound (qemu 7.2's plugins cannot read registers). */
#define MUL_M_BOUND 4

/* What the timing treats apart: a byte or halfword load (one stage more before its register
   can be read), a multiply (its early termination), a coprocessor instruction (counted). */
enum insn_kind { K_OTHER, K_LOAD_NARROW, K_MULTIPLY, K_COPROCESSOR };

struct decoded {
    uint32_t cycles;        /* when it runs: no interlock, and a multiply without its m cycles */
    uint16_t reads;         /* registers read in the execute stage: a load into one interlocks */
    uint16_t writes;        /* registers it may write (all sixteen where that is not worked out) */
    int8_t loads;           /* register whose load the next instructions may wait for, or -1 */
    int8_t constant_reg;    /* register an unconditional MOV/MVN of an immediate sets, or -1 */
    uint32_t constant;      /* the value it sets it to */
    int8_t mul_rs;          /* a multiply's Rs, the operand its early termination looks at */
    bool mul_signed;        /* signed: Rs's upper bytes all zeros or all ones end it early */
    uint8_t kind;
    bool memory;            /* accesses memory: its extra cycles are charged at the access */
    bool pc_write;          /* a branch or a non-memory PC write: ends the block */
    bool conditional;
};

static inline uint16_t reg_bit(unsigned r) { return (uint16_t)(1u << (r & 15)); }

struct decoded arm9tdmi_decode(uint32_t insn);

/* The multiplier's cycles for Rs = value: 1 when bits 31:8 are all zeros (or, signed, all
   ones), 2 for bits 31:16, 3 for bits 31:24, 4 otherwise. */
unsigned arm9tdmi_mul_m(uint32_t value, bool is_signed);

#endif
