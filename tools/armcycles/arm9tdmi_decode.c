/*
 * arm9tdmi_decode.c - cost classes of ARM-state instructions on the ARM9TDMI core (the cycle
 * timings of its reference manual; see arm920t_cycles.c's head comment for the table).
 */
#include "arm9tdmi_decode.h"

static struct decoded multiply(uint32_t insn)
{
    const unsigned rn = (insn >> 16) & 15, rd = (insn >> 12) & 15, rs = (insn >> 8) & 15, rm = insn & 15;
    const bool acc = insn & (1u << 21);
    struct decoded d = {.loads = -1, .constant_reg = -1, .kind = K_MULTIPLY, .mul_rs = (int8_t)rs};
    d.reads = reg_bit(rm) | reg_bit(rs);
    if ((insn & 0x0FC000F0) == 0x00000090) {            /* MUL 1+m, MLA 2+m */
        d.cycles = 1 + acc;
        d.mul_signed = true;
        d.writes = reg_bit(rn);
        if (acc) d.reads |= reg_bit(rd);
    } else {                                            /* [SU]MULL 2+m, [SU]MLAL 3+m */
        d.cycles = 2 + acc;
        d.mul_signed = insn & (1u << 22);
        d.writes = reg_bit(rn) | reg_bit(rd);
        if (acc) d.reads |= reg_bit(rd) | reg_bit(rn);
    }
    return d;
}

/* Writes of a single load or store: the loaded register, and the base when written back
   (pre-indexed with W, or post-indexed). */
static uint16_t transfer_writes(uint32_t insn, bool load, unsigned rd)
{
    const unsigned rn = (insn >> 16) & 15;
    const bool pre = insn & (1u << 24), writeback = insn & (1u << 21);
    return (uint16_t)((load ? reg_bit(rd) : 0) | (!pre || writeback ? reg_bit(rn) : 0));
}

static struct decoded halfword_transfer(uint32_t insn)
{
    const unsigned rn = (insn >> 16) & 15, rd = (insn >> 12) & 15, rm = insn & 15;
    const bool load = insn & (1u << 20);
    struct decoded d = {.cycles = 1, .loads = -1, .constant_reg = -1, .memory = true};
    d.reads = reg_bit(rn) | ((insn & (1u << 22)) ? 0 : reg_bit(rm));
    d.writes = transfer_writes(insn, load, rd);
    if (load) {
        d.kind = K_LOAD_NARROW; d.loads = (int8_t)rd;
        if (rd == 15) { d.cycles = 5; d.loads = -1; }
    } else if ((insn & 0x60) == 0x40) {                 /* LDRD (v5E): two words */
        d.cycles = 2; d.loads = (int8_t)(rd + 1);
        d.writes |= reg_bit(rd) | reg_bit(rd + 1);
    } else {
        d.reads |= reg_bit(rd);
        if ((insn & 0x60) == 0x60) d.cycles = 2;        /* STRD (v5E) */
    }
    return d;
}

static struct decoded data_processing(uint32_t insn)
{
    const unsigned rn = (insn >> 16) & 15, rd = (insn >> 12) & 15, rs = (insn >> 8) & 15, rm = insn & 15;
    const unsigned op = (insn >> 21) & 15;
    const bool imm = insn & (1u << 25), compare = op >= 8 && op <= 11;
    struct decoded d = {.cycles = 1, .loads = -1, .constant_reg = -1};
    if (op != 13 && op != 15) d.reads |= reg_bit(rn);
    if (!imm) {
        d.reads |= reg_bit(rm);
        if (insn & (1u << 4)) { d.reads |= reg_bit(rs); d.cycles = 2; }  /* shift by Rs */
    }
    if (!compare) d.writes = reg_bit(rd);
    if (rd == 15 && !compare) { d.cycles += 2; d.pc_write = true; }
    if (imm && (op == 13 || op == 15) && rd != 15 && insn >> 28 == 0xE) {
        const unsigned rot = 2 * ((insn >> 8) & 15);
        const uint32_t v = insn & 0xFF;
        const uint32_t value = rot ? (v >> rot) | (v << (32 - rot)) : v;
        d.constant_reg = (int8_t)rd;
        d.constant = op == 13 ? value : ~value;
    }
    return d;
}

static struct decoded word_transfer(uint32_t insn)
{
    const unsigned rn = (insn >> 16) & 15, rd = (insn >> 12) & 15, rm = insn & 15;
    const bool load = insn & (1u << 20), byte = insn & (1u << 22);
    struct decoded d = {.cycles = 1, .loads = -1, .constant_reg = -1, .memory = true};
    d.reads = reg_bit(rn) | ((insn & (1u << 25)) ? reg_bit(rm) : 0);
    d.writes = transfer_writes(insn, load, rd);
    if (load) {
        d.kind = byte ? K_LOAD_NARROW : K_OTHER; d.loads = (int8_t)rd;
        if (rd == 15) { d.cycles = 5; d.loads = -1; }
    } else {
        d.reads |= reg_bit(rd);
    }
    return d;
}

/* LDM n (2 for one register), +4 loading the PC; STM n (2 for one). An STM's registers are
   read as it stores them, after the execute stage: a load just before it does not hold it up,
   only its base register does. */
static struct decoded block_transfer(uint32_t insn)
{
    const unsigned rn = (insn >> 16) & 15;
    const bool load = insn & (1u << 20), writeback = insn & (1u << 21);
    const uint32_t list = insn & 0xFFFF;
    const unsigned n = (unsigned)__builtin_popcount(list);
    struct decoded d = {.loads = -1, .constant_reg = -1, .memory = true};
    d.cycles = n < 2 ? 2 : n;
    d.reads = reg_bit(rn);
    d.writes = writeback ? reg_bit(rn) : 0;
    if (load) {
        d.writes |= (uint16_t)list;
        if (list & 0x8000) d.cycles += 4;
        else if (list) d.loads = (int8_t)(31 - __builtin_clz(list));
    }
    return d;
}

struct decoded arm9tdmi_decode(uint32_t insn)
{
    const struct decoded other = {.cycles = 1, .loads = -1, .constant_reg = -1, .writes = 0xFFFF};
    const uint32_t cond = insn >> 28;
    const unsigned rn = (insn >> 16) & 15, rd = (insn >> 12) & 15, rs = (insn >> 8) & 15, rm = insn & 15;
    struct decoded d = other;
    if (cond == 0xF) {
        if ((insn & 0x0E000000) == 0x0A000000) { d.cycles = 3; d.pc_write = true; }  /* BLX imm */
        return d;  /* PLD and other unconditional-space instructions: 1 */
    }
    if ((insn & 0x0FFFFFD0) == 0x012FFF10) {            /* BX, BLX register */
        d.cycles = 3; d.reads = reg_bit(rm); d.pc_write = true;
    } else if ((insn & 0x0FC000F0) == 0x00000090 || (insn & 0x0F8000F0) == 0x00800090) {
        d = multiply(insn);
    } else if ((insn & 0x0FB00FF0) == 0x01000090) {     /* SWP, SWPB: 2 */
        d.cycles = 2; d.memory = true; d.loads = (int8_t)rd;
        d.reads = reg_bit(rn) | reg_bit(rm); d.writes = reg_bit(rd);
    } else if ((insn & 0x0E000090) == 0x00000090 && (insn & 0x60)) {
        d = halfword_transfer(insn);
    } else if ((insn & 0x0FBF0FFF) == 0x010F0000) {     /* MRS: 1 */
        d.writes = reg_bit(rd);
    } else if ((insn & 0x0DB0F000) == 0x0120F000) {     /* MSR: flags only 1, the control field 3 */
        d.reads = (insn & (1u << 25)) ? 0 : reg_bit(rm); d.writes = 0;
        d.cycles = (insn & (1u << 16)) ? 3 : 1;
    } else if ((insn & 0x0F900090) == 0x01000080 || (insn & 0x0F900010) == 0x01000000 ||
               (insn & 0x0FFF0FF0) == 0x016F0F10) {     /* v5E DSP ops, CLZ: not on the core */
        d.reads = reg_bit(rm) | reg_bit(rn) | reg_bit(rs);
    } else {
        switch ((insn >> 25) & 7) {
        case 0: case 1: d = data_processing(insn); break;
        case 2: case 3: d = word_transfer(insn); break;
        case 4: d = block_transfer(insn); break;
        case 5: d.cycles = 3; d.pc_write = true; d.writes = (insn & (1u << 24)) ? reg_bit(14) : 0; break;
        default:
            if ((insn & 0x0F000000) == 0x0F000000) d.cycles = 3;  /* SWI */
            else d.kind = K_COPROCESSOR;
            break;
        }
    }
    d.conditional = cond != 0xE;
    if (d.conditional) d.constant_reg = -1;
    return d;
}

unsigned arm9tdmi_mul_m(uint32_t value, bool is_signed)
{
    unsigned m = 1;
    for (unsigned shift = 8; shift < 32; shift += 8, m++) {
        const uint32_t high = value >> shift;
        if (high == 0 || (is_signed && high == (0xFFFFFFFFu >> shift))) break;
    }
    return m;
}
