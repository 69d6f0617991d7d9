@ The entry of the handheld's programs: a Linux kernel starts a static ELF program here with
@ the stack pointer on argc, then argv[0..argc-1], a null, the environment and a null. The
@ old ARM ABI the device's kernel speaks leaves nothing else to rely on, so the C side gets
@ the three from the stack; the EABI code it calls wants an 8-byte aligned stack.
	.text
	.arm
	.global	_start
	.type	_start, %function
_start:
	mov	fp, #0			@ the end of the frame chain for a debugger
	mov	lr, #0
	ldr	r0, [sp]		@ argc
	add	r1, sp, #4		@ argv
	add	r2, r1, r0, lsl #2
	add	r2, r2, #4		@ envp: past argv's closing null
	bic	sp, sp, #7
	bl	vk_linux_start		@ never returns
	.size	_start, . - _start
