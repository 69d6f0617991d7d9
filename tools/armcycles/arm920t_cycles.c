/*
 * arm920t_cycles.c - a TCG plugin for qemu-arm 7.2 (plugin API version 1) that estimates the
 * core cycles an ARM920T takes for what the guest executes: the ARM9TDMI pipeline's cycles per
 * instruction class, both 16 KB caches, a write buffer and one memory whose line fill costs a
 * set number of core cycles. It runs one cache simulation and, on it, one timing per line-fill
 * cost (the caches' hits and misses do not depend on time; the write buffer's stalls do).
 *
 * Marks: when the guest calls getpid (ARM EABI syscall 20) with r0 == MARK_MAGIC, the plugin
 * records (r1, executed instructions, cycles at each fill cost). The guest brackets what it wants
 * measured with such calls:
 *     syscall(SYS_getpid, 0x1c0c0u, label);
 * Output, one line per mark:  mark LABEL INSNS INSN_DELTA CYCLES_1 CYCLES_2 ...
 * (cumulative cycles, one column per fill cost, in the order given), the same first four
 * columns as the instruction counter's so that its readers work on either.
 *
 * Arguments:  out=FILE       write the totals and the marks to FILE (default: stderr)
 *             fill=A:B:C     line-fill costs in core cycles, up to four (default 16:24:40)
 *
 * Build: gcc -O2 -shared -fPIC -fvisibility=hidden -o libarm920t_cycles.so arm920t_cycles.c
 * Use:   qemu-arm -cpu arm926 -plugin ./libarm920t_cycles.so,out=cycles.txt PROGRAM ...
 *
 * ---- the model ----
 * Core (ARM9TDMI, five-stage pipeline; the instruction cycle timings of its reference manual
 * and of the ARM9E-S/ARM9EJ-S manuals where they describe the same interlocks):
 *   data processing                1, +1 with a register-specified shift (Rs)
 *   data processing writing the PC 3, +1 with a register-specified shift
 *   B, BL, BX (taken)              3; a conditional branch that is not taken 1
 *   LDR (word)                     1, +1 load-use interlock when the next instruction reads the
 *                                  loaded register
 *   LDRB, LDRH, LDRSB, LDRSH       1, +2 when the next instruction reads the loaded register,
 *                                  +1 when the one after it does (the byte/halfword aligner
 *                                  needs one more stage)
 *   LDR to the PC                  5
 *   STR, STRB, STRH                1
 *   LDM of n registers             n (2 for one register), +1 when the next instruction reads
 *                                  the last loaded register, +4 when the PC is loaded
 *   STM of n registers             n (2 for one register)
 *   SWP, SWPB                      2, +1 when the next instruction reads the loaded register
 *   MUL 1+m, MLA 2+m, [SU]MULL 2+m, [SU]MLAL 3+m: m is the multiplier's early termination
 *                                  (1 to 4 by the significant bytes of Rs). qemu's 7.2 plugin
 *                                  interface cannot read registers, so m is taken as 4, the
 *                                  full-length multiply: multiplies are an upper bound.
 *   SWI                            3
 *   MRS 1, MSR 1 (flags only) or 3
 *   an instruction whose condition fails: 1. Seen for loads, stores and branches (no memory
 *   access / the next block starts at the next instruction); a failed data-processing
 *   instruction with a register shift, or a failed multiply, is charged as if it ran.
 *   Coprocessor instructions: 1 (soft-float code has none; they are counted).
 *   Thumb instructions (none in our ARM-state builds): 1 each, counted.
 *   Interlocks are seen within a translated block (a block ends at every branch).
 * Caches (ARM920T): 16 KB instruction and 16 KB data, each 8 segments (address bits [7:5]) of
 *   64 ways, 32-byte lines, round-robin replacement (the core's choice besides pseudo-random; it
 *   makes runs repeatable). The data cache is write-back and allocates on read misses only: a
 *   store that hits marks its line dirty, a store that misses goes to the write buffer, a dirty
 *   line that is replaced is written out through the write buffer as one 8-word burst.
 *   Instruction fetch: every line a block's instructions span, each time the block runs.
 * Memory: one bus; a burst of k words costs L + 2k core cycles (two core cycles a word: the bus
 *   at half the core clock), and a line fill (8 words) costs F, the fill parameter, so
 *   L = F - 16. A line fill waits until the write buffer has drained, then stalls the core F.
 * Write buffer (ARM920T: 16 words, 4 addresses): a FIFO of at most 4 entries and 16 words,
 *   draining one entry at a time whenever the bus is free; the words of one STM to consecutive
 *   addresses form one entry. A store that finds it full stalls the core until the oldest entry
 *   has been written.
 *
 * The declarations below are written by hand for the 7.2 API (no qemu-plugin.h installed).
 */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- the API declarations this plugin needs (QEMU 7.2, API version 1) ---- */
typedef uint64_t qemu_plugin_id_t;

typedef struct {
    const char *target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;

struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef uint32_t qemu_plugin_meminfo_t;

enum qemu_plugin_cb_flags {
    QEMU_PLUGIN_CB_NO_REGS,
    QEMU_PLUGIN_CB_R_REGS,
    QEMU_PLUGIN_CB_RW_REGS,
};

enum qemu_plugin_mem_rw {
    QEMU_PLUGIN_MEM_R = 1,
    QEMU_PLUGIN_MEM_W,
    QEMU_PLUGIN_MEM_RW,
};

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_vcpu_mem_cb_t)(unsigned int vcpu_index, qemu_plugin_meminfo_t info,
                                          uint64_t vaddr, void *userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
typedef void (*qemu_plugin_vcpu_syscall_cb_t)(qemu_plugin_id_t id, unsigned int vcpu_index,
                                              int64_t num, uint64_t a1, uint64_t a2,
                                              uint64_t a3, uint64_t a4, uint64_t a5,
                                              uint64_t a6, uint64_t a7, uint64_t a8);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *insn);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_vcpu_mem_cb(struct qemu_plugin_insn *insn, qemu_plugin_vcpu_mem_cb_t cb,
                                      enum qemu_plugin_cb_flags flags, enum qemu_plugin_mem_rw rw,
                                      void *userdata);
bool qemu_plugin_mem_is_store(qemu_plugin_meminfo_t info);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

#define EXPORT __attribute__((visibility("default")))
EXPORT int qemu_plugin_version = 1;

/* ---- parameters ---- */
#define ARM_NR_GETPID 20
#define MARK_MAGIC 0x1c0c0u
#define MAX_FILLS 4
#define MUL_M 4             /* multiplier cycles: the full-length case (see above) */
#define BUS_CYCLES_PER_WORD 2
#define WB_ENTRIES 4
#define WB_WORDS 16

static unsigned n_fills = 3;
static uint64_t fill_cost[MAX_FILLS] = {16, 24, 40};

/* ---- what translation learns about each block and each memory instruction ---- */
struct mem_insn {
    uint32_t offset;    /* static cycles of the block's instructions before this one */
    uint32_t extra;     /* cycles beyond the 1 a failed condition costs, charged when it runs */
};

struct block {
    uint64_t vaddr;
    uint32_t static_cycles;     /* every instruction's cost that does not need run-time facts */
    uint32_t n_insns;
    uint32_t first_line, n_lines;  /* instruction-cache lines the block spans */
    uint64_t fallthrough;       /* address after the block's last instruction */
    uint32_t taken_extra;       /* a conditional PC write ends it: cycles more when it is taken */
    uint32_t n_mul;             /* multiplies among its instructions */
};

/* ---- caches: 8 segments x 64 ways x 32-byte lines, round-robin ---- */
#define SEGMENTS 8
#define WAYS 64
#define LINE_SHIFT 5

struct cache {
    uint32_t tag[SEGMENTS][WAYS];   /* line number + 1; 0 is an empty way */
    uint8_t next[SEGMENTS];         /* round-robin victim */
    uint8_t *resident;              /* one bit per line of the 4 GB address space */
    uint8_t *dirty;
    uint64_t accesses, misses;
};

static struct cache icache, dcache;

static inline bool bit_get(const uint8_t *map, uint32_t line) { return map[line >> 3] & (1u << (line & 7)); }
static inline void bit_set(uint8_t *map, uint32_t line) { map[line >> 3] |= (uint8_t)(1u << (line & 7)); }
static inline void bit_clear(uint8_t *map, uint32_t line) { map[line >> 3] &= (uint8_t)~(1u << (line & 7)); }

/* Fills LINE into the cache; returns the replaced line + 1 if it was dirty, else 0. */
static uint32_t cache_fill(struct cache *c, uint32_t line)
{
    const uint32_t seg = line & (SEGMENTS - 1);
    const uint32_t way = c->next[seg];
    c->next[seg] = (uint8_t)((way + 1) % WAYS);
    uint32_t castout = 0;
    const uint32_t old = c->tag[seg][way];
    if (old) {
        bit_clear(c->resident, old - 1);
        if (c->dirty && bit_get(c->dirty, old - 1)) {
            bit_clear(c->dirty, old - 1);
            castout = old;
        }
    }
    c->tag[seg][way] = line + 1;
    bit_set(c->resident, line);
    return castout;
}

/* ---- one timing per fill cost: the clock, the bus and the write buffer ---- */
struct wb_entry {
    uint64_t finish;            /* cycle its last word is written */
    uint32_t words;
    uint32_t next_addr;         /* where a continuing STM word would go */
    uint64_t exec;              /* which execution of which store made it; 0: a castout */
};

struct timing {
    uint64_t clock;             /* cycles, with the running block's static cycles already in */
    uint64_t bus_free;          /* cycle the bus finishes everything queued on it */
    struct wb_entry wb[WB_ENTRIES];
    unsigned wb_head, wb_count, wb_words;
    uint64_t fill_stall, wb_stall;
};

static struct timing timing[MAX_FILLS];

static uint64_t executed;       /* guest instructions */
static uint64_t executions;     /* memory instructions run, to tell one STM's words apart */
static const struct block *cur_block, *prev_block;
static const struct mem_insn *cur_mem;
static uint64_t thumb_insns, coproc_insns, mul_insns, translated, executed_mul;

static void wb_retire(struct timing *t, uint64_t now)
{
    while (t->wb_count && t->wb[t->wb_head].finish <= now) {
        t->wb_words -= t->wb[t->wb_head].words;
        t->wb_head = (t->wb_head + 1) % WB_ENTRIES;
        t->wb_count--;
    }
}

/* Queues a write of WORDS words at cycle NOW; returns the cycles the core stalls. */
static uint64_t wb_push(struct timing *t, uint64_t fill, uint64_t now, uint32_t addr, uint32_t words,
                        uint64_t exec)
{
    wb_retire(t, now);
    if (t->wb_count) {
        struct wb_entry *tail = &t->wb[(t->wb_head + t->wb_count - 1) % WB_ENTRIES];
        if (exec && tail->exec == exec && tail->next_addr == addr && tail->finish > now &&
            t->wb_words + words <= WB_WORDS) {
            tail->words += words;
            tail->finish += BUS_CYCLES_PER_WORD * words;
            tail->next_addr = addr + 4 * words;
            t->wb_words += words;
            t->bus_free = tail->finish;
            return 0;
        }
    }
    uint64_t stall = 0;
    while (t->wb_count == WB_ENTRIES || t->wb_words + words > WB_WORDS) {
        const uint64_t done = t->wb[t->wb_head].finish;
        stall += done - now;
        now = done;
        wb_retire(t, now);
    }
    struct wb_entry *e = &t->wb[(t->wb_head + t->wb_count) % WB_ENTRIES];
    const uint64_t start = t->bus_free > now ? t->bus_free : now;
    e->finish = start + (fill - 8 * BUS_CYCLES_PER_WORD) + BUS_CYCLES_PER_WORD * words;
    e->words = words;
    e->next_addr = addr + 4 * words;
    e->exec = exec;
    t->wb_count++;
    t->wb_words += words;
    t->bus_free = e->finish;
    return stall;
}

/* A line fill at cycle NOW: waits for the bus (the write buffer drains first), then F cycles. */
static uint64_t line_fill(struct timing *t, uint64_t fill, uint64_t now)
{
    const uint64_t start = t->bus_free > now ? t->bus_free : now;
    t->bus_free = start + fill;
    return t->bus_free - now;
}

static void block_exec(unsigned int vcpu, void *userdata)
{
    (void)vcpu;
    const struct block *b = userdata;
    /* The previous block ended with a conditional branch or PC write: taken unless this block
       starts where it falls through. */
    const uint32_t taken = prev_block && prev_block->taken_extra && b->vaddr != prev_block->fallthrough
                               ? prev_block->taken_extra : 0;
    for (unsigned v = 0; v < n_fills; v++) timing[v].clock += taken + b->static_cycles;
    executed += b->n_insns;
    executed_mul += b->n_mul;
    cur_block = b;
    cur_mem = NULL;
    prev_block = b;
    for (uint32_t i = 0; i < b->n_lines; i++) {
        const uint32_t line = b->first_line + i;
        icache.accesses++;
        if (bit_get(icache.resident, line)) continue;
        icache.misses++;
        cache_fill(&icache, line);
        for (unsigned v = 0; v < n_fills; v++) {
            struct timing *t = &timing[v];
            const uint64_t stall = line_fill(t, fill_cost[v], t->clock - b->static_cycles);
            t->clock += stall;
            t->fill_stall += stall;
        }
    }
}

static void mem_access(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *userdata)
{
    (void)vcpu;
    const struct mem_insn *m = userdata;
    if (m != cur_mem) {
        /* the instruction's first access: it ran, so it costs what it costs when it runs */
        cur_mem = m;
        executions++;
        for (unsigned v = 0; v < n_fills; v++) timing[v].clock += m->extra;
    }
    const uint32_t addr = (uint32_t)vaddr;
    const uint32_t line = addr >> LINE_SHIFT;
    dcache.accesses++;
    const bool resident = bit_get(dcache.resident, line);
    if (qemu_plugin_mem_is_store(info)) {
        if (resident) {
            bit_set(dcache.dirty, line);
            return;
        }
        dcache.misses++;
        for (unsigned v = 0; v < n_fills; v++) {
            struct timing *t = &timing[v];
            const uint64_t now = t->clock - cur_block->static_cycles + m->offset;
            const uint64_t stall = wb_push(t, fill_cost[v], now, addr & ~3u, 1, executions);
            t->clock += stall;
            t->wb_stall += stall;
        }
        return;
    }
    if (resident) return;
    dcache.misses++;
    /* The replaced line, if dirty, goes to the write buffer first; the fill waits for the bus. */
    const uint32_t dirty = cache_fill(&dcache, line);
    for (unsigned v = 0; v < n_fills; v++) {
        struct timing *t = &timing[v];
        uint64_t now = t->clock - cur_block->static_cycles + m->offset;
        if (dirty) {
            const uint64_t stall = wb_push(t, fill_cost[v], now, (dirty - 1) << LINE_SHIFT, 8, 0);
            t->clock += stall;
            t->wb_stall += stall;
            now += stall;
        }
        const uint64_t stall = line_fill(t, fill_cost[v], now);
        t->clock += stall;
        t->fill_stall += stall;
    }
}

/* ---- decoding: cost classes of ARM-state instructions ---- */
enum { K_OTHER, K_LOAD_WORD, K_LOAD_NARROW, K_LOAD_MULTI, K_STORE, K_SWAP };

struct decoded {
    uint32_t cycles;        /* when it runs, interlocks not included */
    uint16_t reads;         /* registers it reads */
    int8_t loads;           /* register whose load the next instructions may wait for, or -1 */
    uint8_t kind;
    bool memory;            /* accesses memory: its extra cycles are charged at the access */
    bool pc_write;          /* a branch or a non-memory PC write: ends the block */
    bool conditional;
};

static uint16_t bit(unsigned r) { return (uint16_t)(1u << (r & 15)); }

static struct decoded decode(uint32_t insn)
{
    struct decoded d = {.cycles = 1, .loads = -1, .kind = K_OTHER};
    const uint32_t cond = insn >> 28;
    d.conditional = cond != 0xE && cond != 0xF;
    const unsigned rn = (insn >> 16) & 15, rd = (insn >> 12) & 15, rs = (insn >> 8) & 15, rm = insn & 15;
    if (cond == 0xF) {
        if ((insn & 0x0E000000) == 0x0A000000) { d.cycles = 3; d.pc_write = true; }  /* BLX imm */
        return d;  /* PLD and other unconditional-space instructions: 1 */
    }
    if ((insn & 0x0FFFFFD0) == 0x012FFF10) {               /* BX, BLX register */
        d.cycles = 3; d.reads = bit(rm); d.pc_write = true;
        return d;
    }
    if ((insn & 0x0FC000F0) == 0x00000090) {               /* MUL, MLA */
        const bool acc = insn & (1u << 21);
        d.cycles = 1 + MUL_M + acc;
        d.reads = bit(rm) | bit(rs) | (acc ? bit(rd) : 0);
        mul_insns++;
        return d;
    }
    if ((insn & 0x0F8000F0) == 0x00800090) {               /* UMULL, UMLAL, SMULL, SMLAL */
        const bool acc = insn & (1u << 21);
        d.cycles = 2 + MUL_M + acc;
        d.reads = bit(rm) | bit(rs) | (acc ? bit(rd) | bit(rn) : 0);
        mul_insns++;
        return d;
    }
    if ((insn & 0x0FB00FF0) == 0x01000090) {               /* SWP, SWPB */
        d.cycles = 2; d.kind = K_SWAP; d.memory = true; d.loads = (int8_t)rd;
        d.reads = bit(rn) | bit(rm);
        return d;
    }
    if ((insn & 0x0E000090) == 0x00000090 && (insn & 0x60)) { /* halfword and signed transfers */
        const bool load = insn & (1u << 20);
        d.memory = true;
        d.reads = bit(rn) | ((insn & (1u << 22)) ? 0 : bit(rm));
        if (load) {
            d.kind = K_LOAD_NARROW; d.loads = (int8_t)rd;
            if (rd == 15) { d.cycles = 5; d.loads = -1; }
        } else if ((insn & 0x60) == 0x40) {                 /* LDRD (v5E): two words */
            d.kind = K_LOAD_WORD; d.cycles = 2; d.loads = (int8_t)(rd + 1);
        } else {
            d.kind = K_STORE; d.reads |= bit(rd);
            if ((insn & 0x60) == 0x60) d.cycles = 2;        /* STRD (v5E) */
        }
        return d;
    }
    if ((insn & 0x0FBF0FFF) == 0x010F0000) return d;       /* MRS */
    if ((insn & 0x0DB0F000) == 0x0120F000) {               /* MSR */
        if (!(insn & (1u << 25))) d.reads = bit(rm);
        d.cycles = (insn & (1u << 16)) ? 3 : 1;           /* the control field, or flags only */
        return d;
    }
    if ((insn & 0x0F900090) == 0x01000080 || (insn & 0x0F900010) == 0x01000000 ||
        (insn & 0x0FFF0FF0) == 0x016F0F10) {               /* v5E DSP ops, CLZ: not on the core */
        d.reads = bit(rm) | bit(rn) | bit(rs);
        return d;
    }
    switch ((insn >> 25) & 7) {
    case 0: case 1: {                                      /* data processing */
        const unsigned op = (insn >> 21) & 15;
        const bool imm = insn & (1u << 25);
        if (op != 13 && op != 15) d.reads |= bit(rn);
        if (!imm) {
            d.reads |= bit(rm);
            if (insn & (1u << 4)) { d.reads |= bit(rs); d.cycles = 2; }  /* shift by Rs */
        }
        if (rd == 15 && (op < 8 || op > 11)) { d.cycles += 2; d.pc_write = true; }
        return d;
    }
    case 2: case 3: {                                      /* LDR, STR, LDRB, STRB */
        const bool load = insn & (1u << 20), byte = insn & (1u << 22);
        d.memory = true;
        d.reads = bit(rn) | ((insn & (1u << 25)) ? bit(rm) : 0);
        if (load) {
            d.kind = byte ? K_LOAD_NARROW : K_LOAD_WORD; d.loads = (int8_t)rd;
            if (rd == 15) { d.cycles = 5; d.loads = -1; }
        } else {
            d.kind = K_STORE; d.reads |= bit(rd);
        }
        return d;
    }
    case 4: {                                              /* LDM, STM */
        const bool load = insn & (1u << 20);
        const uint32_t list = insn & 0xFFFF;
        const unsigned n = (unsigned)__builtin_popcount(list);
        d.memory = true;
        d.cycles = n < 2 ? 2 : n;
        d.reads = bit(rn);
        if (load) {
            d.kind = K_LOAD_MULTI;
            if (list & 0x8000) d.cycles += 4;
            else if (list) d.loads = (int8_t)(31 - __builtin_clz(list));
        } else {
            d.kind = K_STORE; d.reads |= (uint16_t)list;
        }
        return d;
    }
    case 5:                                                /* B, BL */
        d.cycles = 3; d.pc_write = true;
        return d;
    default:
        if ((insn & 0x0F000000) == 0x0F000000) { d.cycles = 3; return d; }  /* SWI */
        coproc_insns++;
        return d;
    }
}

static void block_trans(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    translated++;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    struct block *b = calloc(1, sizeof *b);
    struct mem_insn *mems = calloc(n ? n : 1, sizeof *mems);
    struct decoded *ds = calloc(n ? n : 1, sizeof *ds);
    uint32_t *words = calloc(n ? n : 1, sizeof *words);
    if (!b || !mems || !ds || !words) abort();
    b->vaddr = qemu_plugin_tb_vaddr(tb);
    b->n_insns = (uint32_t)n;
    uint64_t last_end = b->vaddr;
    bool thumb = false;
    for (size_t i = 0; i < n; i++) {
        const struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        const size_t size = qemu_plugin_insn_size(insn);
        last_end = qemu_plugin_insn_vaddr(insn) + size;
        if (size != 4) {
            thumb = true;
            ds[i] = (struct decoded){.cycles = 1, .loads = -1};
            continue;
        }
        memcpy(&words[i], qemu_plugin_insn_data(insn), 4);
        const uint64_t muls = mul_insns;
        ds[i] = decode(words[i]);
        b->n_mul += (uint32_t)(mul_insns - muls);
    }
    if (thumb) thumb_insns += n;
    uint32_t offset = 0;
    for (size_t i = 0; i < n; i++) {
        struct decoded *d = &ds[i];
        uint32_t cycles = d->cycles;
        if (d->loads >= 0) {
            const uint16_t r = bit((unsigned)d->loads);
            const bool next = i + 1 < n && (ds[i + 1].reads & r);
            const bool after = i + 2 < n && (ds[i + 2].reads & r);
            if (d->kind == K_LOAD_NARROW) cycles += next ? 2 : after ? 1 : 0;
            else cycles += next ? 1 : 0;
        }
        if (d->memory) {
            /* charged 1 here (what it costs when its condition fails), the rest when it runs */
            mems[i].offset = offset;
            mems[i].extra = cycles - 1;
            qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), mem_access,
                                             QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, &mems[i]);
            cycles = 1;
        } else if (d->pc_write && d->conditional && i + 1 == n) {
            b->taken_extra = cycles - 1;
            cycles = 1;
        }
        offset += cycles;
    }
    b->static_cycles = offset;
    b->fallthrough = last_end;
    const uint32_t first = (uint32_t)(b->vaddr >> LINE_SHIFT);
    const uint32_t last = (uint32_t)((last_end - 1) >> LINE_SHIFT);
    b->first_line = first;
    b->n_lines = n ? last - first + 1 : 0;
    free(ds);
    free(words);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, block_exec, QEMU_PLUGIN_CB_NO_REGS, b);
}

/* ---- marks and output ---- */
struct mark {
    uint64_t label, insns;
    uint64_t cycles[MAX_FILLS];
};
static struct mark *marks;
static size_t n_marks, cap_marks;
static char *out_path;

static void on_syscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1,
                       uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6,
                       uint64_t a7, uint64_t a8)
{
    (void)id; (void)vcpu; (void)a3; (void)a4; (void)a5; (void)a6; (void)a7; (void)a8;
    if (num != ARM_NR_GETPID || (uint32_t)a1 != MARK_MAGIC) return;
    if (n_marks == cap_marks) {
        cap_marks = cap_marks ? cap_marks * 2 : 4096;
        marks = realloc(marks, cap_marks * sizeof *marks);
        if (!marks) abort();
    }
    struct mark *m = &marks[n_marks++];
    m->label = (uint32_t)a2;
    m->insns = executed;
    for (unsigned v = 0; v < n_fills; v++) m->cycles[v] = timing[v].clock;
}

static void at_exit(qemu_plugin_id_t id, void *userdata)
{
    (void)id; (void)userdata;
    FILE *f = out_path ? fopen(out_path, "w") : NULL;
    if (!f) f = stderr;
    fprintf(f, "arm920t_cycles: total %llu instructions, %llu blocks translated, %zu marks\n",
            (unsigned long long)executed, (unsigned long long)translated, n_marks);
    fprintf(f, "caches: instruction %llu lines fetched, %llu missed; data %llu accesses, %llu missed "
               "(read misses fill, write misses buffered)\n",
            (unsigned long long)icache.accesses, (unsigned long long)icache.misses,
            (unsigned long long)dcache.accesses, (unsigned long long)dcache.misses);
    fprintf(f, "translated: %llu multiplies, %llu coprocessor, %llu Thumb instructions\n",
            (unsigned long long)mul_insns, (unsigned long long)coproc_insns, (unsigned long long)thumb_insns);
    fprintf(f, "multiplies run: %llu, each charged at full length (at most %d cycles more than the "
               "shortest)\n", (unsigned long long)executed_mul, MUL_M - 1);
    for (unsigned v = 0; v < n_fills; v++)
        fprintf(f, "fill %llu: %llu cycles (%llu waiting for fills, %llu for the write buffer)\n",
                (unsigned long long)fill_cost[v], (unsigned long long)timing[v].clock,
                (unsigned long long)timing[v].fill_stall, (unsigned long long)timing[v].wb_stall);
    for (size_t i = 0; i < n_marks; i++) {
        fprintf(f, "mark %llu %llu %llu", (unsigned long long)marks[i].label,
                (unsigned long long)marks[i].insns,
                (unsigned long long)(i ? marks[i].insns - marks[i - 1].insns : marks[i].insns));
        for (unsigned v = 0; v < n_fills; v++) fprintf(f, " %llu", (unsigned long long)marks[i].cycles[v]);
        fputc('\n', f);
    }
    if (f != stderr) fclose(f);
}

static bool parse_fills(const char *s)
{
    n_fills = 0;
    while (*s) {
        char *end;
        const unsigned long v = strtoul(s, &end, 10);
        if (end == s || v < 8 * BUS_CYCLES_PER_WORD || v > 10000 || n_fills == MAX_FILLS) return false;
        fill_cost[n_fills++] = v;
        s = end;
        if (*s == ':') s++;
        else if (*s) return false;
    }
    return n_fills > 0;
}

EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv)
{
    if (info->version.cur < 1 || info->version.min > 1) {
        fprintf(stderr, "arm920t_cycles: QEMU plugin API %d..%d, this plugin is for 1\n",
                info->version.min, info->version.cur);
        return -1;
    }
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "out=", 4) == 0) {
            out_path = strdup(argv[i] + 4);
        } else if (strncmp(argv[i], "fill=", 5) == 0) {
            if (!parse_fills(argv[i] + 5)) {
                fprintf(stderr, "arm920t_cycles: fill=A:B:... takes up to %d costs of at least %d cycles\n",
                        MAX_FILLS, 8 * BUS_CYCLES_PER_WORD);
                return -1;
            }
        } else {
            fprintf(stderr, "arm920t_cycles: unknown argument %s\n", argv[i]);
            return -1;
        }
    }
    const size_t map_bytes = ((size_t)1 << (32 - LINE_SHIFT)) / 8;
    icache.resident = calloc(map_bytes, 1);
    dcache.resident = calloc(map_bytes, 1);
    dcache.dirty = calloc(map_bytes, 1);
    if (!icache.resident || !dcache.resident || !dcache.dirty) return -1;
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_trans);
    qemu_plugin_register_vcpu_syscall_cb(id, on_syscall);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
