; 漢字の識別子を使う DOS のプログラム (NASM の書式、.COM 形式)
; 1 から 回数 までの和を求めて表示する
	[map all]
	org	100h

_KNJ_000:
	mov	dx,_KNJ_001
	call	_KNJ_002
	call	_KNJ_003
	mov	[_KNJ_004],ax
	call	_KNJ_005
	mov	dx,_KNJ_006
	call	_KNJ_002
	mov	al,_KNJ_007
	_KNJ_008 4Ch

; 1 から 回数 までを足して AX に返す
_KNJ_003:
	xor	ax,ax
	mov	cx,_KNJ_009
._KNJ_010:	add	ax,cx
	loop	._KNJ_010
	ret

%include "DEFS.INC"

_KNJ_001	db	'1 から 10 までの和は $'
_KNJ_006	db	` です。\r\n完了`,_KNJ_011,_KNJ_012,'$'
_KNJ_004	dw	0
