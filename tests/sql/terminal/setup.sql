CREATE TABLE t (id NUMBER(10) NOT NULL, name VARCHAR2(20 CHAR), price NUMBER(8,2));
@@first-row
