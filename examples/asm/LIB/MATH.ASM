; 足し算のサブルーチン

	.model	small
	.code
	public	add_up
; 1 から 10 までを足す
add_up	proc	near
	xor	ax,ax
	mov	cx,10
next:	add	ax,cx		; ax += cx
	loop	next
	ret
add_up	endp
	end
